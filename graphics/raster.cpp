// Pixels, lines, rectangle outlines and filled bars, in viewport coordinates and clipped.
#include "screen_state.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

void putpixel(int x, int y, int colour)
{
    PlotPixel(x, y, colour, kCopyMode);
}

int getpixel(int x, int y)
{
    long long screen_x = (long long)g_screen.drawing.viewport.left + x;
    long long screen_y = (long long)g_screen.drawing.viewport.top + y;
    if (screen_x < 0 || screen_x >= kScreenWidth || screen_y < 0 || screen_y >= kScreenHeight)
        return 0;
    return g_screen.pixels[screen_y][screen_x];
}

// The quotient and remainder of (m * k + c) / d, for 0 <= m <= d, 0 <= c < d and k >= 0.
// k is taken one bit at a time, so no intermediate exceeds 2 * d: exact in 64 bits for the
// 35-bit values that screen positions made of two ints give.
struct Division {
    long long quotient, remainder;
};

static Division MultiplyDivide(long long k, long long m, long long c, long long d)
{
    Division result = {0, 0};
    for (int bit = 62; bit >= 0; bit--) {
        result.quotient *= 2;
        result.remainder *= 2;
        if (result.remainder >= d) {
            result.remainder -= d;
            result.quotient++;
        }
        if ((k >> bit) & 1) {
            result.remainder += m;
            if (result.remainder >= d) {
                result.remainder -= d;
                result.quotient++;
            }
        }
    }
    result.remainder += c;
    if (result.remainder >= d) {
        result.remainder -= d;
        result.quotient++;
    }
    return result;
}

// Draws the line pixel by pixel. After k steps along the major axis the minor coordinate
// has moved k * minor / major rounded half up, which is where Bresenham's error term puts
// it. Only the stretch of the major axis that can be seen is visited: its first offset is
// computed exactly, then an error term steps on, so far off-screen end points cost no more
// than visible ones.
static void DrawLine(int x1, int y1, int x2, int y2, int colour, int mode)
{
    ScreenRect area;
    if (!DrawableArea(&area))
        return;
    long long u1 = (long long)g_screen.drawing.viewport.left + x1;
    long long v1 = (long long)g_screen.drawing.viewport.top + y1;
    long long u2 = (long long)g_screen.drawing.viewport.left + x2;
    long long v2 = (long long)g_screen.drawing.viewport.top + y2;
    long long u_min = area.left, u_max = area.right, v_min = area.top, v_max = area.bottom;
    bool steep = std::llabs(v2 - v1) > std::llabs(u2 - u1);
    if (steep) {
        std::swap(u1, v1);
        std::swap(u2, v2);
        std::swap(u_min, v_min);
        std::swap(u_max, v_max);
    }
    // Always from the lower major coordinate, so both directions give the same pixels.
    if (u1 > u2) {
        std::swap(u1, u2);
        std::swap(v1, v2);
    }
    long long u_first = std::max(u1, u_min);
    long long u_last = std::min(u2, u_max);
    if (u_first > u_last)
        return;
    long long du = u2 - u1;
    long long dv = std::llabs(v2 - v1);
    long long v_step = v2 < v1 ? -1 : 1;
    // The offset is (2 * k * dv + du) / (2 * du); a zero-length line has offset 0.
    long long denominator = 2 * du;
    long long increment = 2 * dv;
    Division offset = {0, 0};
    if (du != 0)
        offset = MultiplyDivide(u_first - u1, increment, du, denominator);
    for (long long u = u_first; u <= u_last; u++) {
        long long v = v1 + v_step * offset.quotient;
        if (v >= v_min && v <= v_max) {
            if (steep)
                WriteScreenPixel(int(v), int(u), colour, mode);
            else
                WriteScreenPixel(int(u), int(v), colour, mode);
        }
        offset.remainder += increment;
        if (offset.remainder >= denominator) {
            offset.remainder -= denominator;
            offset.quotient++;
        }
    }
}

void line(int x1, int y1, int x2, int y2)
{
    DrawLine(x1, y1, x2, y2, g_screen.drawing.colour, g_screen.drawing.write_mode);
}

// Four lines that share no pixel, so in exclusive-or mode every outline pixel changes once.
void rectangle(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    int colour = g_screen.drawing.colour;
    int mode = g_screen.drawing.write_mode;
    DrawLine(left, top, right, top, colour, mode);
    if (bottom != top)
        DrawLine(left, bottom, right, bottom, colour, mode);
    if ((long long)bottom - top >= 2) {
        DrawLine(left, top + 1, left, bottom - 1, colour, mode);
        if (right != left)
            DrawLine(right, top + 1, right, bottom - 1, colour, mode);
    }
}

static int ClampToArea(long long value, int low, int high)
{
    return int(std::min<long long>(std::max<long long>(value, low), high));
}

void bar(int left, int top, int right, int bottom)
{
    ScreenRect area;
    if (!DrawableArea(&area))
        return;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    long long screen_left = (long long)g_screen.drawing.viewport.left + left;
    long long screen_right = (long long)g_screen.drawing.viewport.left + right;
    long long screen_top = (long long)g_screen.drawing.viewport.top + top;
    long long screen_bottom = (long long)g_screen.drawing.viewport.top + bottom;
    if (screen_right < area.left || screen_left > area.right || screen_bottom < area.top ||
        screen_top > area.bottom)
        return;
    ScreenRect rect = {ClampToArea(screen_left, area.left, area.right),
                       ClampToArea(screen_top, area.top, area.bottom),
                       ClampToArea(screen_right, area.left, area.right),
                       ClampToArea(screen_bottom, area.top, area.bottom)};
    int colour = g_screen.drawing.fill_pattern == kEmptyFill ? 0 : g_screen.drawing.fill_colour;
    FillScreenRect(rect, area, colour);
}
