// Text in the 8 x 8 font: justified on a point, transparent, clipped pixel by pixel.
#include "font8x8.h"
#include "screen_state.h"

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
    long long n = (long long)std::strlen(text);
    long long left = BoxStart(x, n * kFontCellSize, g_screen.text_horizontal, kLeftText);
    long long top = BoxStart(y, kFontCellSize, g_screen.text_vertical, kTopText);
    for (long long i = 0; i < n; i++) {
        const std::uint8_t *rows = GlyphRows((unsigned char)text[i]);
        if (rows == nullptr)
            continue;
        long long cell_left = left + i * kFontCellSize;
        for (int row = 0; row < kFontCellSize; row++) {
            for (int column = 0; column < kFontCellSize; column++) {
                if (rows[row] & (0x80 >> column))
                    PlotPixel(cell_left + column, top + row, g_screen.colour, kCopyMode);
            }
        }
    }
}
