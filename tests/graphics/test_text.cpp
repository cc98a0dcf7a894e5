// Text in the 8 x 8 font: where its box lies for each justification, transparency,
// clipping, and the font's own rules.
#include "font8x8.h"
#include "screen_check.h"

#include <set>
#include <string>
#include <vector>

namespace
{

class Text : public ScreenTest
{
};

// Tells whether a character's 8 x 8 cell is set at a column and row, both 0 to 7 from the top
// left. A character without a glyph counts as blank. The cast matters where char is signed: '\x80'
// would otherwise be passed as a negative number.
bool GlyphBit(char character, int column, int row)
{
    const std::uint8_t *rows = GlyphRows((unsigned char)character);
    return rows != nullptr && (rows[row] & (0x80 >> column)) != 0;
}

// The index the screen should hold at (x, y) when `text` was drawn with its box at
// (left, top) in `colour` over `background`.
int ExpectedTextPixel(const std::string &text, int left, int top, int colour, int background, int x,
                      int y)
{
    // Made an int so that the bounds below work with negative positions; with an unsigned size the
    // comparison would go wrong.
    int n = int(text.size());
    if (x < left || x >= left + 8 * n || y < top || y >= top + 8)
        return background;
    // The bounds check above keeps the index inside the text and the remainder from being
    // negative. With left = 308, x = 321 is 13 pixels in: character 1, column 5.
    int cell = (x - left) / 8;
    return GlyphBit(text[cell], (x - left) % 8, y - top) ? colour : background;
}

struct Justified {
    int horizontal, vertical;
    int left, top; // box of a 3-character text drawn on (320, 240)
};

std::ostream &operator<<(std::ostream &out, const Justified &j)
{
    return out << "justify " << j.horizontal << ", " << j.vertical;
}

class TextBox : public ScreenTest, public testing::WithParamInterface<Justified>
{
};

TEST_P(TextBox, JustificationPlacesTheBox)
{
    // For three characters, centring on (320, 240) starts at 320 - 12 = 308 and 240 - 4 = 236;
    // right and bottom start at 320 - 23 = 297 and 240 - 7 = 233.
    Justified j = GetParam();
    const std::string text = "Hg_";
    settextjustify(j.horizontal, j.vertical);
    setcolor(14);
    outtextxy(320, 240, text.c_str());
    // Compares the whole screen, so pixels outside the box fail as well as wrong ones in it.
    EXPECT_TRUE(ScreenMatches(
        [&](int x, int y) { return ExpectedTextPixel(text, j.left, j.top, 14, 0, x, y); }));
}

// Centred: columns x - 4n .. x + 4n - 1, rows y - 4 .. y + 3; left/top: x .. x + 8n - 1 and
// y .. y + 7; right: x - 8n + 1 .. x; bottom: y - 7 .. y.
INSTANTIATE_TEST_SUITE_P(Justifications, TextBox,
                         testing::Values(Justified{kLeftText, kTopText, 320, 240},
                                         Justified{kCentreText, kCentreText, 308, 236},
                                         Justified{kRightText, kBottomText, 297, 233},
                                         Justified{kLeftText, kCentreText, 320, 236},
                                         Justified{kLeftText, kBottomText, 320, 233},
                                         Justified{kCentreText, kTopText, 308, 240},
                                         Justified{kCentreText, kBottomText, 308, 233},
                                         Justified{kRightText, kTopText, 297, 240},
                                         Justified{kRightText, kCentreText, 297, 236}));

TEST_F(Text, CentredTextOfAGaugeStaysInItsBox)
{
    setviewport(100, 100, 180, 245, 1);
    settextjustify(kCentreText, kCentreText);
    // Two characters are 16 wide, so the box starts at 55 - 8 = 47 in the viewport, which is
    // screen column 147.
    outtextxy(55, 75, "72");
    // Columns 55 - 8 .. 55 + 7 and rows 71 .. 78 of the viewport.
    ScreenRect box = {147, 171, 162, 178};
    int lit = 0;
    for (int y = 0; y < kScreenHeight; y++) {
        for (int x = 0; x < kScreenWidth; x++) {
            if (MemoryScreenPixel(x, y) == 0)
                continue;
            EXPECT_TRUE(InRect(box, x, y)) << x << ", " << y;
            lit++;
        }
    }
    // The loop only checks pixels that are lit, so it would pass on a blank screen without this.
    EXPECT_GT(lit, 0);
}

TEST_F(Text, OnlyTheGlyphPixelsAreWritten)
{
    // A coloured ground shows whether the unset bits of a cell are left alone: they must stay 3
    // and not turn 0.
    PaintScreenRect({0, 0, 200, 50}, 3);
    const std::string text = "A0%@";
    setcolor(15);
    outtextxy(16, 20, text.c_str());
    EXPECT_TRUE(ScreenMatches(
        [&](int x, int y) {
            if (!InRect({0, 0, 200, 50}, x, y))
                return 0;
            return ExpectedTextPixel(text, 16, 20, 15, 3, x, y);
        },
        {0, 0, 220, 60}));
}

TEST_F(Text, TextIsClippedPixelByPixel)
{
    const std::string text = "MW";
    setviewport(100, 100, 110, 104, 1);
    setcolor(10);
    // The box covers screen (97, 98) to (112, 105) and is cut on all four sides. Three columns and
    // two rows are lost at the start, and the W, which begins at column 105, shows six of its
    // columns.
    outtextxy(-3, -2, text.c_str()); // box at screen (97, 98)
    EXPECT_TRUE(ScreenMatches([&](int x, int y) {
        if (!InRect({100, 100, 110, 104}, x, y))
            return 0;
        return ExpectedTextPixel(text, 97, 98, 10, 0, x, y);
    }));
}

TEST_F(Text, EveryGlyphLeavesTheLeftmostColumnOfItsCellBlank)
{
    PaintScreenRect(kWholeScreen, 0);
    std::string all;
    for (int c = kFontFirstChar; c <= kFontLastChar; c++)
        all += char(c);
    // Eighty cells of 8 pixels fill one row of the screen; the remaining characters go on the row
    // below, so the check can cover both in 16 pixel rows.
    outtextxy(0, 0, all.substr(0, 80).c_str());
    outtextxy(0, 8, all.substr(80).c_str());
    for (int cell = 0; cell < 80; cell++)
        for (int y = 0; y < 16; y++)
            EXPECT_EQ(MemoryScreenPixel(cell * 8, y), 0) << "cell " << cell << " row " << y;
}

TEST_F(Text, EveryPrintableCharacterButSpaceDrawsADistinctGlyph)
{
    std::set<std::vector<std::uint8_t>> seen;
    for (int c = kFontFirstChar; c <= kFontLastChar; c++) {
        // Needed in each round, or the glyphs would pile up in the same cell.
        cleardevice();
        char text[2] = {char(c), '\0'};
        outtextxy(8, 8, text);
        std::vector<std::uint8_t> cell;
        int lit = 0;
        for (int y = 8; y < 16; y++) {
            for (int x = 8; x < 16; x++) {
                cell.push_back(std::uint8_t(MemoryScreenPixel(x, y)));
                lit += MemoryScreenPixel(x, y) != 0;
            }
        }
        if (c == ' ')
            EXPECT_EQ(lit, 0);
        else
            EXPECT_GT(lit, 0) << "character " << c;
        // insert reports false for a cell already in the set. The space's blank cell is in it too,
        // so no other character may be blank.
        EXPECT_TRUE(seen.insert(cell).second) << "character " << c << " looks like another";
    }
}

TEST_F(Text, CharactersOutsidePrintableAsciiDrawNothing)
{
    // Holds the neighbours of the printable range, 0x1f and 0x7f, and bytes from 0x80 up, which
    // are negative where char is signed. The list cannot include 0, as that ends the string.
    const char text[] = {'\x01', '\x1f', '\x7f', '\x80', '\xc8', '\xff', '\0'};
    settextjustify(kCentreText, kCentreText);
    outtextxy(320, 240, text);
    settextjustify(kLeftText, kTopText);
    outtextxy(0, 0, text);
    EXPECT_TRUE(OnlyRectIs(kWholeScreen, 0, 0));
}

TEST_F(Text, EmptyTextDrawsNothing)
{
    settextjustify(kCentreText, kCentreText);
    outtextxy(320, 240, "");
    EXPECT_TRUE(OnlyRectIs(kWholeScreen, 0, 0));
}

} // namespace
