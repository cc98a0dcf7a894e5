// Tests of the bar gauges: the frame with label and scale, the bar height and its value text.
#include <vector>

#include <gtest/gtest.h>

#include "fuzzy_engine.h"
#include "gauge_check.h"
#include "gauges.h"
#include "graphics.h"
#include "memory_backend.h"

namespace
{

// Checks the bar gauges by drawing them into the memory backend and comparing screen pixels. The
// frame is drawn first and the value over it, then GaugeShows judges the snapshot against the
// expected bar height, bar colour and text. One table of values feeds both the single draws and
// the redraws, where each older value is followed by each newer one on the same universe. The
// frame alone is compared with a picture built pixel by pixel.
class GaugeTest : public ScreenTest
{
};

struct GaugeCase {
    const char *name;
    int x, y;
    const float *X;
    float xo;
    int colour;
    // Expected bar height in pixels, from 0 at the low end of the universe to 100 at its top,
    // fractions dropped.
    int hpx;
    const char *text;
};

// Fan speed 250 gives 0 and 1250 gives 100, so 613.888 gives 363.888 / 1000 * 100 = 36.39, cut to
// 36. 499.99997 stays at 24 with the text 499; rounding would show 25 or 500.
const GaugeCase kGaugeCases[] = {
    {"temperature 72", 10, 170, T, 72, 10, 40, "72"},
    {"temperature 120 fills the scale", 10, 170, T, 120, 10, 100, "120"},
    {"temperature 40 is empty", 10, 170, T, 40, 10, 0, "40"},
    {"humidity 45", 110, 170, H, 45, 11, 31, "45"},
    {"fan speed 613.888", 210, 170, FS, 613.888916f, 14, 36, "613"},
    {"fan speed just below 500", 210, 170, FS, 499.99997f, 14, 24, "499"},
    {"fan speed 250 fills only the bottom row", 210, 170, FS, 250, 14, 0, "250"},
    {"fan speed 1250", 210, 170, FS, 1250, 14, 100, "1250"},
};

TEST_F(GaugeTest, BarHeightAndValueTextFollowTheValue)
{
    for (const GaugeCase &gauge : kGaugeCases) {
        SCOPED_TRACE(gauge.name);
        OpenBlankScreen();
        DrawGaugeFrame(gauge.x, gauge.y, "G");
        DrawGaugeValue(gauge.x, gauge.y, gauge.xo, gauge.X, gauge.colour);
        EXPECT_TRUE(GaugeShows(MemoryScreenSnapshot(), gauge.x, gauge.y, gauge.hpx, gauge.colour,
                               gauge.text));
    }
}

TEST_F(GaugeTest, NewValueRemovesTheOlderBarAndText)
{
    for (const GaugeCase &older : kGaugeCases) {
        for (const GaugeCase &newer : kGaugeCases) {
            if (older.X != newer.X)
                continue;
            SCOPED_TRACE(std::string(older.name) + " then " + newer.name);
            OpenBlankScreen();
            DrawGaugeFrame(newer.x, newer.y, "G");
            // Colour 9 belongs to no case, so a rest of the older bar cannot pass for the newer
            // one. The frame is not redrawn in between: the second value must clear the first.
            DrawGaugeValue(newer.x, newer.y, older.xo, older.X, 9);
            setcolor(15);
            DrawGaugeValue(newer.x, newer.y, newer.xo, newer.X, newer.colour);
            EXPECT_TRUE(GaugeShows(MemoryScreenSnapshot(), newer.x, newer.y, newer.hpx,
                                   newer.colour, newer.text));
        }
    }
}

TEST_F(GaugeTest, ValueTextTakesTheCurrentColour)
{
    DrawGaugeFrame(10, 170, "T");
    setcolor(13);
    DrawGaugeValue(10, 170, 72, T, 10);
    EXPECT_TRUE(GaugeShows(MemoryScreenSnapshot(), 10, 170, 40, 10, "72", 13));
}

TEST_F(GaugeTest, FrameClearsItsAreaAndDrawsOutlineLabelAndScaleOnly)
{
    // The frame and its texts do not use index 3, so an uncleared pixel inside the area or a write
    // outside it shows.
    setfillstyle(kSolidFill, 3);
    bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    DrawGaugeFrame(210, 170, "FS");
    Screen actual = MemoryScreenSnapshot();

    ScreenRect area = {210, 170, 210 + 80, 170 + 145};
    Screen expected(actual.size(), 3);
    for (int y = area.top; y <= area.bottom; y++)
        for (int x = area.left; x <= area.right; x++) {
            bool outline = x == area.left || x == area.right || y == area.top || y == area.bottom;
            expected[y * kScreenWidth + x] = outline ? 12 : 0;
        }
    struct {
        int x, y;
        const char *text;
    } const texts[] = {
        {40, 140, "FS"},  {20, 25, "100%"},  {20, 50, " 75%"},
        {20, 75, " 50%"}, {20, 100, " 25%"}, {20, 125, "  0%"},
    };
    for (const auto &text : texts) {
        int sx = 210 + text.x, sy = 170 + text.y;
        Screen alone = RenderTextAlone(sx, sy, text.text, 15, true);
        ScreenRect box = CentredTextBox(sx, sy, text.text);
        for (int y = box.top; y <= box.bottom; y++)
            for (int x = box.left; x <= box.right; x++)
                expected[y * kScreenWidth + x] = alone[y * kScreenWidth + x];
    }
    EXPECT_TRUE(SameScreen(actual, expected));
}

} // namespace
