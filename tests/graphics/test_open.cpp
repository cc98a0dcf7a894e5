// Opening the screen: the default state, the result codes and the start-up failures.
#include "font8x8.h"
#include "screen_check.h"

#include <cstring>
#include <string>

namespace
{

// Passes the driver and mode in locals because initgraph takes pointers to them. The result code
// is left unread, so the caller checks it with graphresult().
void OpenScreen()
{
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
}

// Leaves every piece of drawing state away from its default, and pixels on the screen.
void DisturbState()
{
    setfillstyle(kSolidFill, 6);
    // Must come before setviewport: afterwards the same coordinates would start at (50, 60) and
    // leave the top and left of the screen black.
    bar(0, 0, 639, 479);
    setviewport(50, 60, 70, 80, 0);
    setcolor(3);
    setwritemode(kXorMode);
    // Set after bar has used the solid fill; with the empty fill, bar would paint colour 0 and
    // leave nothing for the reopening to clear.
    setfillstyle(kEmptyFill, 9);
    settextjustify(kRightText, kBottomText);
}

class GraphicsOpen : public ScreenTest
{
};

TEST_F(GraphicsOpen, ReopeningGivesTheDefaultState)
{
    DisturbState();
    closegraph();
    OpenScreen();
    // An assertion that stops the test, since what follows needs an open screen.
    ASSERT_EQ(graphresult(), kGraphicsOk);

    ViewportSettings vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.top, 0);
    EXPECT_EQ(vp.right, 639);
    EXPECT_EQ(vp.bottom, 479);
    EXPECT_NE(vp.clip, 0);
    EXPECT_EQ(getcolor(), 15);
    EXPECT_TRUE(OnlyRectIs(kWholeScreen, 0, 0)) << "screen not cleared";

    // Solid fill in 15.
    bar(30, 30, 31, 31);
    // No fill style was set since the reopening, so 15 in both corners of this 2 x 2 bar comes
    // from the default; the disturbed style would give 0.
    EXPECT_EQ(MemoryScreenPixel(30, 30), 15);
    EXPECT_EQ(MemoryScreenPixel(31, 31), 15);

    // Copy mode: a line over colour 11 leaves 15, not 15 XOR 11.
    PaintScreenRect({10, 10, 20, 10}, 11);
    line(10, 10, 20, 10);
    EXPECT_EQ(MemoryScreenPixel(15, 10), 15);

    // Text left and top: the glyph's cell starts at the point itself.
    const std::uint8_t *rows = GlyphRows('H');
    outtextxy(100, 200, "H");
    // The mask 0x80 >> (x - 100) picks the leftmost column first, so x = 102 tests 0x20. Limiting
    // the comparison to the 8 x 8 cell keeps y - 200 within the glyph's rows and leaves out the
    // bar and the line drawn above.
    EXPECT_TRUE(
        ScreenMatches([&](int x, int y) { return rows[y - 200] & (0x80 >> (x - 100)) ? 15 : 0; },
                      {100, 200, 107, 207}));
}

TEST_F(GraphicsOpen, OpeningManyTimesInOneProcessWorks)
{
    for (int i = 0; i < 20; i++) {
        // Leaves a mark in the old screen, at a new place in each round, which must read 0 after
        // the reopening.
        putpixel(i, i, 7);
        closegraph();
        EXPECT_FALSE(MemoryBackendIsOpen());
        OpenScreen();
        ASSERT_EQ(graphresult(), kGraphicsOk);
        EXPECT_TRUE(MemoryBackendIsOpen());
        EXPECT_EQ(MemoryScreenPixel(i, i), 0);
    }
}

TEST_F(GraphicsOpen, ReadingTheResultResetsIt)
{
    closegraph();
    int driver = 3, mode = VGAHI;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), kGraphicsInvalidDriver);
    // The first read hands the error over and clears it, so a caller that needs the code twice
    // must keep it.
    EXPECT_EQ(graphresult(), kGraphicsOk);
}

struct BadRequest {
    int driver;
    int mode;
    int result;
};

// Lets googletest name the request in a failure instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &out, const BadRequest &r)
{
    return out << "driver " << r.driver << ", mode " << r.mode;
}

// Starts with no screen open, unlike GraphicsOpen, so that MemoryBackendIsOpen() tells whether the
// request opened one. The closing in TearDown keeps a wrongly accepted request from reaching the
// next case.
class GraphicsOpenRejects : public testing::TestWithParam<BadRequest>
{
  protected:
    void SetUp() override
    {
        MemoryResetBackend();
    }
    void TearDown() override
    {
        closegraph();
        MemoryResetBackend();
    }
};

TEST_P(GraphicsOpenRejects, UnsupportedDriverOrModeGivesItsErrorAndOpensNothing)
{
    // A copy, because GetParam() gives a const reference and initgraph takes pointers to non-const
    // ints.
    BadRequest request = GetParam();
    initgraph(&request.driver, &request.mode, "");
    int result = graphresult();
    EXPECT_EQ(result, request.result);
    EXPECT_FALSE(MemoryBackendIsOpen());
    std::string message = grapherrormsg(result);
    EXPECT_FALSE(message.empty());
    EXPECT_NE(message, grapherrormsg(kGraphicsOk));
}

// Mode 0 is refused for VGA, yet driver -1 with mode 0 must report the driver: the driver's error
// comes first when both are bad.
INSTANTIATE_TEST_SUITE_P(Requests, GraphicsOpenRejects,
                         testing::Values(BadRequest{0, VGAHI, kGraphicsInvalidDriver},
                                         BadRequest{1, VGAHI, kGraphicsInvalidDriver},
                                         BadRequest{10, VGAHI, kGraphicsInvalidDriver},
                                         BadRequest{-1, 0, kGraphicsInvalidDriver},
                                         BadRequest{VGA, 0, kGraphicsInvalidMode},
                                         BadRequest{VGA, 1, kGraphicsInvalidMode},
                                         BadRequest{VGA, 3, kGraphicsInvalidMode}));

TEST(GraphicsMessages, DriverModeAndDisplayErrorsHaveDistinctMessages)
{
    // Held as strings, so the comparisons below are of text and not of pointers.
    std::string driver = grapherrormsg(kGraphicsInvalidDriver);
    std::string mode = grapherrormsg(kGraphicsInvalidMode);
    std::string display = grapherrormsg(kGraphicsNoDisplay);
    EXPECT_NE(driver, mode);
    EXPECT_NE(driver, display);
    EXPECT_NE(mode, display);
}

TEST(GraphicsStartFailure, BackendFailureGivesNoDisplayWithTheBackendsReason)
{
    // There is no fixture here, so the test resets the backend itself, before and after.
    MemoryResetBackend();
    MemoryFailNextOpen("cannot reach display :42");
    OpenScreen();
    EXPECT_EQ(graphresult(), kGraphicsNoDisplay);
    EXPECT_FALSE(MemoryBackendIsOpen());
    // The reason may stand anywhere in the message, and must still be there after graphresult()
    // has reset the code.
    EXPECT_NE(std::strstr(grapherrormsg(kGraphicsNoDisplay), "cannot reach display :42"), nullptr)
        << grapherrormsg(kGraphicsNoDisplay);

    // The failure was for one opening only.
    OpenScreen();
    EXPECT_EQ(graphresult(), kGraphicsOk);
    EXPECT_TRUE(MemoryBackendIsOpen());
    closegraph();
    MemoryResetBackend();
}

} // namespace
