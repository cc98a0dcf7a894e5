// The screen state, clipped pixel writes and change tracking.
#include "screen_state.h"

#include <algorithm>

// Filled by position, so the values must keep the order of ScreenState's members. The changed
// rectangle starts empty, with its right and bottom edges at -1.
ScreenState g_screen = {
    {}, kDefaultDrawingState, kGraphicsOk, "", {0, 0, -1, -1}, false, false,
};

void ResetDrawingState(void)
{
    g_screen.drawing = kDefaultDrawingState;
}

// With clipping off the viewport only shifts coordinates and the whole screen is drawable. With
// clipping on, an inverted viewport such as left 100, right 50 leaves left above right, and the
// result is false.
bool DrawableArea(ScreenRect *area)
{
    *area = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    const ViewportSettings &vp = g_screen.drawing.viewport;
    if (vp.clip) {
        area->left = std::max(area->left, vp.left);
        area->top = std::max(area->top, vp.top);
        area->right = std::min(area->right, vp.right);
        area->bottom = std::min(area->bottom, vp.bottom);
    }
    return area->left <= area->right && area->top <= area->bottom;
}

// One bounding rectangle covers all changes, so pixels set at (0, 0) and (639, 479) mark the whole
// screen.
static void MarkDirty(const ScreenRect &rect)
{
    ScreenRect &d = g_screen.dirty;
    if (!g_screen.dirty_any) {
        // Replaced, not merged, as the old rectangle has already been presented or dropped.
        d = rect;
        g_screen.dirty_any = true;
        return;
    }
    d.left = std::min(d.left, rect.left);
    d.top = std::min(d.top, rect.top);
    d.right = std::max(d.right, rect.right);
    d.bottom = std::max(d.bottom, rect.bottom);
}

// There is no bounds check: x and y must already lie on the screen, which callers ensure by
// clipping to DrawableArea.
void WriteScreenPixel(int x, int y, int colour, int mode)
{
    std::uint8_t &pixel = g_screen.pixels[y][x];
    // Exclusive-or with the same colour twice restores the pixel: 5 ^ 15 is 10, and 10 ^ 15 is 5.
    // The mask keeps the index in 0..15.
    pixel = std::uint8_t((mode == kXorMode ? pixel ^ colour : colour) & (kColourCount - 1));
    MarkDirty({x, y, x, y});
}

void PlotPixel(long long x, long long y, int colour, int mode)
{
    ScreenRect area;
    if (DrawableArea(&area))
        PlotPixelIn(area, x, y, colour, mode);
}

// Wide arithmetic, so that coordinates near the int limits cannot overflow.
void PlotPixelIn(const ScreenRect &area, long long x, long long y, int colour, int mode)
{
    long long sx = g_screen.drawing.viewport.left + x;
    long long sy = g_screen.drawing.viewport.top + y;
    if (sx < area.left || sx > area.right || sy < area.top || sy > area.bottom)
        return;
    // The casts lose nothing, as both values are now within the area.
    WriteScreenPixel(int(sx), int(sy), colour, mode);
}

// Always copies the colour, whatever the write mode. A rectangle wholly outside the area changes
// nothing and marks nothing.
void FillScreenRect(const ScreenRect &rect, const ScreenRect &area, int colour)
{
    ScreenRect cut = {std::max(rect.left, area.left), std::max(rect.top, area.top),
                      std::min(rect.right, area.right), std::min(rect.bottom, area.bottom)};
    if (cut.left > cut.right || cut.top > cut.bottom)
        return;
    std::uint8_t index = std::uint8_t(colour & (kColourCount - 1));
    // The right edge is inclusive, hence the + 1 for the end pointer: left 10 and right 12 fill
    // three pixels.
    for (int y = cut.top; y <= cut.bottom; y++)
        std::fill(&g_screen.pixels[y][cut.left], &g_screen.pixels[y][cut.right] + 1, index);
    MarkDirty(cut);
}

void PresentChanges(void)
{
    if (!g_screen.open || !g_screen.dirty_any)
        return;
    BackendPresent(g_screen.dirty);
    // Only the flag is cleared; MarkDirty overwrites the stale rectangle at the next change.
    g_screen.dirty_any = false;
}

// Points at the live pixels, not a copy, so later drawing shows through it.
const std::uint8_t *ScreenPixels(void)
{
    return &g_screen.pixels[0][0];
}
