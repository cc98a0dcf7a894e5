// Text in the 8 x 8 font: justified on a point, transparent, clipped pixel by pixel.
#include "floor_divide.h"
#include "font8x8.h"
#include "screen_state.h"

#include <algorithm>
#include <cstring>

// Where the text's box starts, given its length along that axis and the justification.
static long long BoxStart(long long at, long long length, int justification, int low_side)
{
    if (justification == kCentreText)
        return at - length / 2;
    if (justification == low_side)
        return at;
    return at - length + 1;
}

void outtextxy(int x, int y, const char *text)
{
    if (text == nullptr)
        return;
    ScreenRect area;
    if (!DrawableArea(&area))
        return;
    long long n = (long long)std::strlen(text);
    long long left = BoxStart(x, n * kFontCellSize, g_screen.drawing.text_horizontal, kLeftText);
    long long top = BoxStart(y, kFontCellSize, g_screen.drawing.text_vertical, kTopText);
    // Only the cells that reach into the drawable area are visited, so a long text costs no
    // more than the part of it that can be seen.
    long long screen_left = g_screen.drawing.viewport.left + left;
    long long first = std::max(0LL, FloorDivide(area.left - screen_left, kFontCellSize));
    long long last = std::min(n - 1, FloorDivide(area.right - screen_left, kFontCellSize));
    for (long long i = first; i <= last; i++) {
        const std::uint8_t *rows = GlyphRows((unsigned char)text[i]);
        if (rows == nullptr)
            continue;
        long long cell_left = left + i * kFontCellSize;
        for (int row = 0; row < kFontCellSize; row++) {
            for (int column = 0; column < kFontCellSize; column++) {
                if (rows[row] & (0x80 >> column))
                    PlotPixelIn(area, cell_left + column, top + row, g_screen.drawing.colour,
                                kCopyMode);
            }
        }
    }
}
