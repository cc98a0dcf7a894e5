// Pixels, lines, rectangles, bars and viewports: clipping, write modes and coordinates.
#include "screen_check.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// These tests count on a newly opened screen: black, in copy mode, with drawing colour 15 and the
// viewport over the whole screen. A test that sets no colour expects 15.
class Raster : public ScreenTest
{
};

// The viewport of the clipping tests: screen columns 100..199, rows 50..149.
constexpr ScreenRect kClipView = {100, 50, 199, 149};

// One drawing call and its expected trace. The call is a plain function pointer, so the lambdas in
// the table cannot capture anything. A rectangle of {0, 0, -1, -1} has its right edge before its
// left and so holds no pixel: nothing may be drawn.
struct ClipCase {
    const char *what;
    void (*draw)();
    ScreenRect drawn; // screen pixels the call must set to 9; nothing else may change
};

std::ostream &operator<<(std::ostream &out, const ClipCase &c)
{
    return out << c.what;
}

// Uses WithParamInterface because ScreenTest already brings the googletest base class;
// TestWithParam would bring in a second one.
class ClipEdges : public ScreenTest, public testing::WithParamInterface<ClipCase>
{
};

TEST_P(ClipEdges, DrawingStaysInsideTheInclusiveViewport)
{
    setviewport(kClipView.left, kClipView.top, kClipView.right, kClipView.bottom, 1);
    // Lines take the drawing colour and bars the fill colour, so both are set to 9 and one
    // expected value serves the whole table.
    setcolor(9);
    setfillstyle(kSolidFill, 9);
    GetParam().draw();
    EXPECT_TRUE(OnlyRectIs(GetParam().drawn, 9, 0)) << GetParam().what;
}

// The calls use viewport coordinates and the rectangles screen coordinates, which are 100 further
// right and 50 further down. The viewport is 100 x 100, so 0 and 99 are the outermost visible
// positions and -1 and 100 the first hidden ones: (99, 99) lands on screen (199, 149).
INSTANTIATE_TEST_SUITE_P(
    Operations, ClipEdges,
    testing::Values(
        ClipCase{"bar over the whole viewport and beyond", [] { bar(-1, -1, 100, 100); },
                 kClipView},
        ClipCase{"bar reaching exactly the edges", [] { bar(0, 0, 99, 99); }, kClipView},
        ClipCase{"row through both side edges", [] { line(-1, 20, 100, 20); }, {100, 70, 199, 70}},
        ClipCase{
            "column through top and bottom", [] { line(30, -1, 30, 100); }, {130, 50, 130, 149}},
        ClipCase{"top row of the viewport", [] { line(-5, 0, 105, 0); }, {100, 50, 199, 50}},
        ClipCase{"bottom row of the viewport", [] { line(-5, 99, 105, 99); }, {100, 149, 199, 149}},
        ClipCase{"rectangle one pixel outside on every side",
                 [] { rectangle(-1, -1, 100, 100); },
                 {0, 0, -1, -1}},
        ClipCase{"pixels one outside each edge",
                 [] {
                     // Each of these four pixels is outside by one in a single direction, so a
                     // bound that is off by one on any side lets a pixel through.
                     putpixel(-1, 0, 9);
                     putpixel(100, 0, 9);
                     putpixel(0, -1, 9);
                     putpixel(0, 100, 9);
                 },
                 {0, 0, -1, -1}},
        ClipCase{
            "pixel on the bottom-right corner", [] { putpixel(99, 99, 9); }, {199, 149, 199, 149}},
        ClipCase{"pixel on the top-left corner", [] { putpixel(0, 0, 9); }, {100, 50, 100, 50}}));

TEST_F(Raster, RectangleOnTheViewportEdgesDrawsItsWholeOutline)
{
    setviewport(kClipView.left, kClipView.top, kClipView.right, kClipView.bottom, 1);
    setcolor(9);
    // The largest outline that fits: its sides fall on screen columns 100 and 199 and rows 50 and
    // 149. One pixel larger on every side, as in the ClipEdges table, and nothing shows.
    rectangle(0, 0, 99, 99);
    EXPECT_TRUE(ScreenMatches([](int x, int y) {
        bool edge = x == 100 || x == 199 || y == 50 || y == 149;
        return InRect(kClipView, x, y) && edge ? 9 : 0;
    }));
}

TEST_F(Raster, ClipOffDrawsOutsideTheViewport)
{
    setviewport(kClipView.left, kClipView.top, kClipView.right, kClipView.bottom, 0);
    // Lands on screen (99, 49), diagonally next to the viewport's first pixel.
    putpixel(-1, -1, 9);
    setfillstyle(kSolidFill, 9);
    // Covers screen (250, 200) to (260, 210), wholly past the viewport's corner at (199, 149).
    bar(150, 150, 160, 160);
    EXPECT_EQ(MemoryScreenPixel(99, 49), 9);
    // The compared area starts at (200, 150), which leaves out the single pixel at (99, 49)
    // checked above.
    EXPECT_TRUE(ScreenMatches(
        [](int x, int y) {
            return InRect({250, 200, 260, 210}, x, y) ? 9 : 0;
        },
        {200, 150, 639, 479}));
}

TEST_F(Raster, NothingIsDrawnOffTheScreen)
{
    // With clip off and a viewport hanging over the corner, only the screen part is drawn.
    setviewport(600, 440, 700, 540, 0);
    setfillstyle(kSolidFill, 9);
    // Reaches from screen (590, 430) to (800, 640), and is cut at the screen's corner (639, 479).
    bar(-10, -10, 200, 200);
    EXPECT_TRUE(OnlyRectIs({590, 430, 639, 479}, 9, 0));

    setviewport(600, 440, 700, 540, 1);
    clearviewport();
    // Cleared from (600, 440) to the screen's corner only.
    EXPECT_TRUE(ScreenMatches([](int x, int y) {
        // What stays is an L-shaped strip ten pixels wide, above and to the left of the viewport,
        // where the bar began at -10.
        return InRect({590, 430, 639, 479}, x, y) && !InRect({600, 440, 639, 479}, x, y) ? 9 : 0;
    }));
    cleardevice();

    setviewport(0, 0, 639, 479, 0);
    setcolor(9);
    // Both ends are far off the screen. The visible part must stay exactly on the diagonal, (0, 0)
    // to (479, 479), so cutting the line may not shift its course.
    line(-1000, -1000, 2000, 2000);
    EXPECT_TRUE(ScreenMatches([](int x, int y) { return x == y ? 9 : 0; }));
}

TEST_F(Raster, ExtremeCoordinatesDrawOnlyTheVisiblePart)
{
    setcolor(9);
    // The distance between these ends is 2^32 - 1, which does not fit an int, so plain int
    // arithmetic on the length would overflow. The column below runs from the high end to the low
    // one to cover the other direction.
    line(INT_MIN, 5, INT_MAX, 5);
    line(7, INT_MAX, 7, INT_MIN);
    EXPECT_TRUE(ScreenMatches([](int x, int y) { return x == 7 || y == 5 ? 9 : 0; }));

    setfillstyle(kSolidFill, 2);
    // The corners come in reverse order as well as at the limits, so they have to be sorted and
    // clipped without overflow.
    bar(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    EXPECT_TRUE(OnlyRectIs(kWholeScreen, 2, 0));

    // A viewport far off the screen: only coordinates that bring the sum back are drawn.
    cleardevice();
    setviewport(INT_MAX - 5, INT_MIN + 5, INT_MAX, INT_MIN + 10, 0);
    // Across, INT_MAX - 5 + INT_MIN + 10 is 4; down, INT_MIN + 5 + INT_MAX - 1 is 3.
    putpixel(INT_MIN + 10, INT_MAX - 1, 9); // screen (4, 3)
    setcolor(12);
    // The left edge falls on column -6, just off the screen, and the right edge far beyond it. The
    // bottom edge is at INT_MIN + 5 + INT_MAX, which is 4.
    rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX); // only its bottom edge, on row 4, is seen
    // The text's top is on visible row 4, but its column is 2 * INT_MAX - 5. Wrapped to 32 bits
    // that would be -7, and a text 24 pixels wide would then reach column 16, so the sum has to be
    // made in a wider type.
    outtextxy(INT_MAX, INT_MAX, "far");
    EXPECT_TRUE(ScreenMatches([](int x, int y) { return y == 4 ? 12 : x == 4 && y == 3 ? 9 : 0; }));
}

TEST_F(Raster, XorTwiceRestoresThePixels)
{
    // Sixteen bands of 40 columns fill the 640 columns, so the long lines and the large rectangle
    // cross many different colours.
    for (int i = 0; i < 16; i++)
        PaintScreenRect({i * 40, 0, i * 40 + 39, 479}, i);
    std::vector<std::uint8_t> before = MemoryScreenSnapshot();
    setwritemode(kXorMode);
    setcolor(13);
    // A pixel p becomes p XOR 13 and then p again. Crossings between the shapes do no harm,
    // because the order of the XORs does not matter. How often a single call writes a pixel is
    // left to XorRectangle and LineShapes.
    for (int pass = 0; pass < 2; pass++) {
        line(3, 7, 600, 401);
        line(620, 10, 15, 470);
        line(300, 20, 300, 460);
        rectangle(50, 60, 550, 420);
        rectangle(10, 10, 10, 10);
    }
    EXPECT_TRUE(MemoryScreenSnapshot() == before);
}

TEST_F(Raster, XorOfWhiteOverLightCyanGivesRed)
{
    PaintScreenRect({10, 10, 30, 30}, 11);
    setwritemode(kXorMode);
    setcolor(15);
    line(10, 20, 30, 20);
    // Kept to rows 12 to 18, clear of the line on row 20; a shared pixel would be XORed twice and
    // return to 11.
    rectangle(12, 12, 28, 18);
    // In binary, 1111 XOR 1011 is 0100, which is 4.
    EXPECT_EQ(MemoryScreenPixel(20, 20), 4);
    EXPECT_EQ(MemoryScreenPixel(12, 12), 4);
    EXPECT_EQ(MemoryScreenPixel(28, 18), 4);
    EXPECT_EQ(MemoryScreenPixel(20, 15), 11); // inside the outline
}

TEST_F(Raster, CopyModeSetsTheColour)
{
    PaintScreenRect({10, 10, 30, 30}, 11);
    // Switches to exclusive-or first, so that the next call has to bring copy mode back rather
    // than find it in place.
    setwritemode(kXorMode);
    setwritemode(kCopyMode);
    setcolor(15);
    line(10, 20, 30, 20);
    rectangle(12, 12, 28, 18);
    EXPECT_EQ(MemoryScreenPixel(20, 20), 15);
    EXPECT_EQ(MemoryScreenPixel(12, 12), 15);
}

TEST_F(Raster, BarPixelAndTextOverwriteEvenInXorMode)
{
    // The background is 11 so that the two modes differ: overwriting gives 15, exclusive-or would
    // give 4.
    PaintScreenRect({0, 0, 100, 100}, 11);
    setwritemode(kXorMode);
    setcolor(15);
    setfillstyle(kSolidFill, 15);
    bar(10, 10, 20, 20);
    putpixel(50, 50, 15);
    outtextxy(60, 60, "|||");
    // Covers the bar and its surroundings and stops at 40, short of the pixel at (50, 50) and the
    // text from (60, 60).
    EXPECT_TRUE(ScreenMatches(
        [](int x, int y) {
            return InRect({10, 10, 20, 20}, x, y) ? 15 : 11;
        },
        {0, 0, 40, 40}));
    EXPECT_EQ(MemoryScreenPixel(50, 50), 15);
    int text_pixels = 0;
    // The three characters take 24 columns, 60 to 83, and 8 rows, 60 to 67.
    for (int y = 60; y < 68; y++) {
        for (int x = 60; x < 84; x++) {
            int pixel = MemoryScreenPixel(x, y);
            EXPECT_TRUE(pixel == 15 || pixel == 11) << x << ", " << y << ": " << pixel;
            text_pixels += pixel == 15;
        }
    }
    // Without this, a text that drew nothing would pass, since 11 is accepted in the loop.
    EXPECT_GT(text_pixels, 0);
}

// Two opposite corners of a bar or the two ends of a line, kept in the order in which they are
// passed to the call, as that order is part of what is tested.
struct Corners {
    int x1, y1, x2, y2;
};

std::ostream &operator<<(std::ostream &out, const Corners &c)
{
    return out << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")";
}

class BarCorners : public ScreenTest, public testing::WithParamInterface<Corners>
{
};

TEST_P(BarCorners, FillsTheInclusiveRectangleWhicheverCornerComesFirst)
{
    Corners c = GetParam();
    setfillstyle(kSolidFill, 10);
    bar(c.x1, c.y1, c.x2, c.y2);
    // The four parameter sets name the same rectangle by different corners, so one result fits
    // them all.
    EXPECT_TRUE(OnlyRectIs({40, 85, 70, 125}, 10, 0));
}

INSTANTIATE_TEST_SUITE_P(Orders, BarCorners,
                         testing::Values(Corners{40, 85, 70, 125}, Corners{40, 125, 70, 85},
                                         Corners{70, 85, 40, 125}, Corners{70, 125, 40, 85}));

TEST_F(Raster, BarOfOneRowFillsThatRow)
{
    setfillstyle(kSolidFill, 10);
    // Equal rows still give one row of 31 pixels, because both corners are inclusive.
    bar(40, 125, 70, 125);
    EXPECT_TRUE(OnlyRectIs({40, 125, 70, 125}, 10, 0));
}

TEST_F(Raster, EmptyFillBarPaintsTheBackground)
{
    PaintScreenRect(kWholeScreen, 12);
    // The 14 must have no effect: the empty fill paints colour 0, as the check below expects.
    setfillstyle(kEmptyFill, 14);
    bar(5, 6, 7, 8);
    EXPECT_TRUE(OnlyRectIs({5, 6, 7, 8}, 0, 12));
}

TEST_F(Raster, RectangleDrawsOnlyTheOutline)
{
    PaintScreenRect({0, 0, 40, 40}, 1);
    setcolor(14);
    // The left and right columns are given in reverse, so the outline still has to span columns 10
    // to 20.
    rectangle(20, 15, 10, 25);
    // The area reaches past the painted square, to 60, so stray pixels on the black part are
    // caught too.
    EXPECT_TRUE(ScreenMatches(
        [](int x, int y) {
            if (!InRect({10, 15, 20, 25}, x, y))
                return InRect({0, 0, 40, 40}, x, y) ? 1 : 0;
            return x == 10 || x == 20 || y == 15 || y == 25 ? 14 : 1;
        },
        {0, 0, 60, 60}));
}

class XorRectangle : public ScreenTest, public testing::WithParamInterface<ScreenRect>
{
};

// On black, one write in exclusive-or gives 15 and a second gives 0 again, so a corner drawn by
// both a row and a column would show as a hole.
TEST_P(XorRectangle, ChangesEveryOutlinePixelExactlyOnce)
{
    ScreenRect r = GetParam();
    setwritemode(kXorMode);
    setcolor(15);
    rectangle(r.left, r.top, r.right, r.bottom);
    EXPECT_TRUE(ScreenMatches([&](int x, int y) {
        bool edge = x == r.left || x == r.right || y == r.top || y == r.bottom;
        return InRect(r, x, y) && edge ? 15 : 0;
    }));
}

// The small shapes are where edges meet or coincide: 2 x 2 is all corners, 3 x 3 has one inner
// pixel, and the single point, row and column have opposite sides on top of each other. The last
// one touches the screen's corner.
INSTANTIATE_TEST_SUITE_P(Shapes, XorRectangle,
                         testing::Values(ScreenRect{0, 0, 80, 145}, ScreenRect{5, 5, 6, 6},
                                         ScreenRect{5, 5, 7, 7}, ScreenRect{5, 5, 5, 5},
                                         ScreenRect{5, 9, 30, 9}, ScreenRect{9, 5, 9, 30},
                                         ScreenRect{600, 400, 639, 479}));

TEST_F(Raster, ZeroLengthLineSetsOnePixel)
{
    line(7, 9, 7, 9);
    EXPECT_TRUE(OnlyRectIs({7, 9, 7, 9}, 15, 0));
    setwritemode(kXorMode);
    setcolor(6);
    // One write over black leaves 6; plotting both ends separately would leave 0.
    line(300, 200, 300, 200);
    EXPECT_EQ(MemoryScreenPixel(300, 200), 6);
}

class LineShapes : public ScreenTest, public testing::WithParamInterface<Corners>
{
};

// Drawn in exclusive-or so that a pixel plotted twice would show up as missing.
TEST_P(LineShapes, CoversBothEndsWithOnePixelPerStepNearestTheTrueLine)
{
    Corners c = GetParam();
    setwritemode(kXorMode);
    setcolor(15);
    line(c.x1, c.y1, c.x2, c.y2);

    int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
    // The line advances one pixel at a time along its longer axis; an exact diagonal counts as
    // x-major.
    bool x_major = std::abs(dx) >= std::abs(dy);
    int steps = x_major ? std::abs(dx) : std::abs(dy);
    EXPECT_EQ(MemoryScreenPixel(c.x1, c.y1), 15);
    EXPECT_EQ(MemoryScreenPixel(c.x2, c.y2), 15);

    int lit = 0;
    std::vector<int> per_major(steps + 1, 0);
    for (int y = 0; y < kScreenHeight; y++) {
        for (int x = 0; x < kScreenWidth; x++) {
            if (MemoryScreenPixel(x, y) == 0)
                continue;
            ASSERT_EQ(MemoryScreenPixel(x, y), 15) << x << ", " << y;
            lit++;
            // The step number, counted from the first end in the direction of drawing. For (50,
            // 10) to (10, 10), column 47 gives (47 - 50) * -1 = 3.
            int k = x_major ? (x - c.x1) * (dx < 0 ? -1 : 1) : (y - c.y1) * (dy < 0 ? -1 : 1);
            // Has to stop the test, because k is the index into per_major on the next line.
            ASSERT_TRUE(k >= 0 && k <= steps) << x << ", " << y;
            per_major[k]++;
            // For (10, 10) to (50, 23), step 20 of 40 gives 10 + 13 * 20 / 40 = 16.5. The division
            // needs steps above 0, so a line of zero length does not belong in this table.
            double ideal = x_major ? c.y1 + double(dy) * k / steps : c.x1 + double(dx) * k / steps;
            double actual = x_major ? y : x;
            // Exactly 0.5 is allowed, so a tie such as 16.5 may go to row 16 or row 17.
            EXPECT_LE(std::fabs(actual - ideal), 0.5) << x << ", " << y;
        }
    }
    EXPECT_EQ(lit, steps + 1);
    // One pixel at each step means no gaps and no step with two pixels side by side.
    for (int k = 0; k <= steps; k++)
        EXPECT_EQ(per_major[k], 1) << "step " << k;
}

INSTANTIATE_TEST_SUITE_P(Octants, LineShapes,
                         testing::Values(Corners{10, 10, 50, 10}, Corners{50, 10, 10, 10},
                                         Corners{10, 10, 10, 60}, Corners{10, 10, 50, 23},
                                         Corners{50, 23, 10, 10}, Corners{10, 23, 50, 10},
                                         Corners{10, 10, 23, 50}, Corners{23, 50, 10, 10},
                                         Corners{23, 10, 10, 50}, Corners{10, 10, 40, 40},
                                         Corners{40, 10, 10, 40}, Corners{0, 479, 639, 0},
                                         Corners{100, 100, 101, 300}, Corners{5, 5, 7, 6}));

TEST_F(Raster, CoordinatesAreRelativeToTheViewport)
{
    setviewport(200, 100, 300, 200, 1);
    ViewportSettings vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 200);
    EXPECT_EQ(vp.top, 100);
    EXPECT_EQ(vp.right, 300);
    EXPECT_EQ(vp.bottom, 200);
    EXPECT_EQ(vp.clip, 1);

    putpixel(0, 0, 5);
    line(1, 1, 3, 1);
    EXPECT_EQ(MemoryScreenPixel(200, 100), 5);
    EXPECT_EQ(getpixel(0, 0), 5);
    // Line (1, 1) to (3, 1) in the viewport is screen columns 201 to 203 on row 101. The compared
    // strip is that row alone, so the pixel at (200, 100) is not in it.
    EXPECT_TRUE(
        ScreenMatches([](int x, int y) { return y == 101 && x >= 201 && x <= 203 ? 15 : 0; },
                      {199, 101, 210, 101}));

    // Moving the viewport leaves the pixels alone and changes only how coordinates are read: the
    // pixel that was (0, 0) is now (200, 100).
    setviewport(0, 0, 639, 479, 1);
    EXPECT_EQ(getpixel(200, 100), 5);
    putpixel(0, 0, 6);
    EXPECT_EQ(MemoryScreenPixel(0, 0), 6);
}

TEST_F(Raster, GetpixelOutsideTheScreenIsBlack)
{
    // A nonzero screen, so that 0 from outside cannot be mistaken for a real pixel.
    PaintScreenRect(kWholeScreen, 8);
    EXPECT_EQ(getpixel(-1, 0), 0);
    EXPECT_EQ(getpixel(640, 0), 0);
    EXPECT_EQ(getpixel(0, 480), 0);
    EXPECT_EQ(getpixel(639, 479), 8);
}

TEST_F(Raster, ClearviewportBlanksOnlyTheViewport)
{
    PaintScreenRect(kWholeScreen, 9);
    setviewport(10, 20, 19, 29, 1);
    clearviewport();
    EXPECT_TRUE(OnlyRectIs({10, 20, 19, 29}, 0, 9));
    ViewportSettings vp;
    getviewsettings(&vp);
    // Unlike cleardevice, clearviewport must leave the viewport where it was.
    EXPECT_EQ(vp.left, 10);
    EXPECT_EQ(vp.bottom, 29);
}

TEST_F(Raster, CleardeviceBlanksAllAndResetsTheViewport)
{
    PaintScreenRect(kWholeScreen, 9);
    // Clipping is turned off here so that the last check can see cleardevice turn it on again.
    setviewport(10, 20, 19, 29, 0);
    cleardevice();
    EXPECT_TRUE(OnlyRectIs(kWholeScreen, 0, 0));
    ViewportSettings vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.top, 0);
    EXPECT_EQ(vp.right, 639);
    EXPECT_EQ(vp.bottom, 479);
    EXPECT_NE(vp.clip, 0);
}

} // namespace
