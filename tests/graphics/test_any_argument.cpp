// The library's rule that any argument is safe: NULL and huge texts, colours beyond the
// palette, null result pointers, and window sizes at the int limits.
#include "key_table.h"
#include "screen_check.h"
#include "window_scale.h"

#include <climits>
#include <string>

namespace
{

// Adds nothing to ScreenTest but a suite name: each test gets its own freshly opened screen, and
// tests that need no screen use plain TEST instead.
class AnyArgument : public ScreenTest
{
};

TEST_F(AnyArgument, NullTextDrawsNothing)
{
    // Centred and right-justified text is placed by its width, so a null text has to get through
    // each of the three placements.
    for (int horizontal : {kLeftText, kCentreText, kRightText}) {
        settextjustify(horizontal, kCentreText);
        outtextxy(320, 240, nullptr);
    }
    // The rectangle is the whole screen, so the `outside` argument is never used here.
    EXPECT_TRUE(OnlyRectIs(kWholeScreen, 0, 0));
}

// The first and last characters of a 100,000-character text lie off the screen; what is
// seen equals the seen part of a short text with the same characters at the same places.
TEST_F(AnyArgument, HundredThousandCharacterTextDrawsItsVisiblePart)
{
    std::string pattern = "Tarvelo 0.5%";
    std::string longest;
    // Twelve characters at a time overshoots to 100008, so the resize below cuts the text to
    // exactly 100000 and puts its middle at character 50000.
    while (longest.size() < 100000)
        longest += pattern;
    longest.resize(100000);
    settextjustify(kCentreText, kCentreText);
    setcolor(11);
    outtextxy(320, 240, longest.c_str());
    std::vector<std::uint8_t> drawn = MemoryScreenSnapshot();

    // Centred, the box starts at 320 - 400000; the screen shows characters 50000 - 40 on.
    cleardevice();
    // Characters are 8 pixels wide: character 49960 of the centred text starts at 320 - 400000 +
    // 49960 * 8 = 0, and 80 characters fill the 640 columns.
    settextjustify(kLeftText, kCentreText);
    setcolor(11);
    outtextxy(0, 240, longest.substr(50000 - 40, 80).c_str());
    EXPECT_TRUE(drawn == MemoryScreenSnapshot());
    int lit = 0;
    for (std::uint8_t pixel : drawn)
        lit += pixel != 0;
    // Two blank screens would also compare equal, so some pixel must be lit.
    EXPECT_GT(lit, 0);
}

struct ColourCase {
    int given, index;
};

TEST_F(AnyArgument, ColoursAreMaskedToTheirLowFourBits)
{
    // The expected index is `given & 15`, negative numbers in two's complement: -16 ends in four
    // zero bits and gives 0, INT_MIN + 9 gives 9.
    const ColourCase cases[] = {{16, 0},  {17, 1},       {31, 15},     {-1, 15},
                                {-16, 0}, {INT_MAX, 15}, {INT_MIN, 0}, {INT_MIN + 9, 9}};
    for (const ColourCase &c : cases) {
        SCOPED_TRACE(c.given);
        cleardevice();
        // This sets the fill style to 7, so it has to come before the setfillstyle under test.
        PaintScreenRect({0, 0, 9, 9}, 7); // not 0, so that an index 0 shows
        setcolor(c.given);
        EXPECT_EQ(getcolor(), c.index);
        line(0, 0, 3, 0);
        putpixel(0, 1, c.given);
        setfillstyle(kSolidFill, c.given);
        bar(0, 2, 3, 3);
        outtextxy(4, 4, "#");
        EXPECT_EQ(MemoryScreenPixel(2, 0), c.index);
        EXPECT_EQ(MemoryScreenPixel(0, 1), c.index);
        EXPECT_EQ(MemoryScreenPixel(3, 3), c.index);
        // Covers the text too, which has no probe of its own; ASSERT stops at the first bad pixel
        // instead of reporting thousands.
        for (int y = 0; y < kScreenHeight; y++)
            for (int x = 0; x < kScreenWidth; x++)
                ASSERT_LE(MemoryScreenPixel(x, y), 15);
    }
}

TEST_F(AnyArgument, InvertedOrOffScreenViewportsDrawNothing)
{
    // In order: inverted, starting one column past 639, inverted at the int limits, and ending one
    // pixel above and left of the screen.
    const ViewportSettings viewports[] = {
        {300, 200, 100, 100, 1},
        {640, 0, 700, 479, 1},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN, 1},
        {-100, -100, -1, -1, 1},
    };
    // The screen is not cleared between cases, so a stray pixel fails the later ones too; the
    // first failure names the culprit.
    for (const ViewportSettings &v : viewports) {
        setviewport(v.left, v.top, v.right, v.bottom, v.clip);
        setcolor(9);
        setfillstyle(kSolidFill, 9);
        clearviewport();
        // Coordinates are relative to the viewport, so adding its origin to these leaves the int
        // range.
        bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        putpixel(0, 0, 9);
        outtextxy(0, 0, "Any");
        EXPECT_TRUE(OnlyRectIs(kWholeScreen, 0, 0)) << v.left << ", " << v.top;
    }
}

TEST(KeyTableAnyArgument, NullOrUnknownNamesFindNoKey)
{
    EXPECT_EQ(FindConsoleKeyByName(nullptr), nullptr);
    EXPECT_EQ(FindConsoleKeyByDomCode(nullptr), nullptr);
    EXPECT_EQ(FindConsoleKeyByName(""), nullptr);
    EXPECT_EQ(FindConsoleKeyByHidUsage(INT_MIN), nullptr);
    EXPECT_EQ(FindConsoleKeyByHidUsage(INT_MAX), nullptr);
}

TEST_F(AnyArgument, NullResultPointersAreLeftAlone)
{
    getviewsettings(nullptr);
    getpointerevent(nullptr);
    WindowPlacement placement = PlaceScreenInWindow(640, 480);
    // The return value still tells whether the rectangle shows, even with nowhere to store the
    // area.
    EXPECT_TRUE(ScreenRectInWindow(placement, 640, 480, {0, 0, 9, 9}, nullptr));
}

struct WindowCase {
    int width, height;
};

// The screen of one pixel per window pixel, centred; no size a window system could report
// makes the sums overflow.
TEST(WindowPlacementAnySize, ExtremeWindowSizesGiveAScaleOfAtLeastOne)
{
    const WindowCase cases[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {0, 0},
                                {-1, 480},          {INT_MAX, 480}};
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        WindowPlacement placement = PlaceScreenInWindow(c.width, c.height);
        EXPECT_GE(placement.scale, 1);
        // Zeroed because a call that returns false leaves the area unwritten, and the checks below
        // read it either way.
        WindowArea area = {};
        ScreenRectInWindow(placement, c.width, c.height, {0, 0, 639, 479}, &area);
        EXPECT_GE(area.width, 0);
        EXPECT_GE(area.height, 0);
    }
    // The tighter side decides: 480 rows allow only scale 1 however wide the window, and in the
    // square window INT_MAX / 640 is less than INT_MAX / 480.
    EXPECT_EQ(PlaceScreenInWindow(INT_MAX, 480).scale, 1);
    EXPECT_EQ(PlaceScreenInWindow(INT_MAX, INT_MAX).scale, INT_MAX / kScreenWidth);
    EXPECT_EQ(InitialWindowScale(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 1);
    EXPECT_EQ(InitialWindowScale(INT_MAX, INT_MAX, INT_MIN, INT_MIN), INT_MAX / kScreenWidth);
}

TEST(WindowPlacementAnySize, PlacementFarOutsideTheWindowShowsNothing)
{
    // Nonzero start values, so that a write by a call returning false would show.
    WindowArea area = {1, 2, 3, 4};
    EXPECT_FALSE(
        ScreenRectInWindow({INT_MAX, INT_MAX, INT_MAX}, 1000, 1000, {0, 0, 639, 479}, &area));
    EXPECT_FALSE(ScreenRectInWindow({1, INT_MIN, INT_MIN}, 1000, 1000, {0, 0, 639, 479}, &area));
    EXPECT_EQ(area.x, 1);
}

} // namespace
