// Tests of the chart panels: the frame and axes, the sampled plot of a set and the cursor.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "charts.h"
#include "fuzzy_engine.h"
#include "graphics.h"
#include "memory_backend.h"
#include "screen_check.h"

namespace
{

// Draws panels, sampled sets and cursors on the in-memory screen and compares the pixels with
// positions worked out by hand. A drawing call is followed by a snapshot, which is either matched
// against an expected screen or reduced by LitPixels to its non-black pixels. Curves and cursors
// combine with what lies beneath by exclusive-or, so a test that reads their plain colours needs a
// black background, and tests that draw several pictures open a blank screen between them.
// Coordinates in the tables are panel columns and rows unless the panel's corner has been added.
class ChartTest : public ScreenTest
{
};

// Both edges count: a panel at (319, 0) covers columns 319..638 and rows 0..150, so the panel at
// (319, 150) shares row 150 with it.
constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 151;

// Every pixel of the screen that is not black, as (x, y, colour).
struct Lit {
    int x, y, colour;
};

// Scans row by row and left to right within a row. Tests rely on this order: front() is the
// leftmost pixel of the topmost lit row, and a single column comes out with rising y.
std::vector<Lit> LitPixels(const Screen &screen)
{
    std::vector<Lit> lit;
    for (int y = 0; y < kScreenHeight; y++)
        for (int x = 0; x < kScreenWidth; x++)
            if (int c = PixelAt(screen, x, y))
                lit.push_back({x, y, c});
    return lit;
}

// The position is the centre of the text, relative to the panel's corner.
struct PanelText {
    int x, y;
    const char *text;
    int colour;
};

struct PanelCase {
    const char *name;
    int x, y;
    const char *title, *label1, *label2, *label3;
};

const PanelCase kPanelCases[] = {
    {"temperature chart", 319, 0, "Temperature (F)", "COOL", "WARM", "HOT"},
    {"output chart", 0, 0, "TarveloSpeed (rpm)", "LOW", "MED", "HIGH"},
    {"humidity chart", 319, 150, "Humidity (%)", "DRY", "MOIST", "WET"},
    {"a title wider than the panel is cut at its edges", 319, 300,
     "A title of fifty characters, wider than its panel", "L", "M", "H"},
};

TEST_F(ChartTest, PanelClearsItsAreaAndDrawsTitlesAxesAndGradeLabelsOnly)
{
    for (const PanelCase &panel : kPanelCases) {
        SCOPED_TRACE(panel.name);
        OpenBlankScreen();
        // A background in colour 3 shows both kinds of error: a pixel inside the panel that was
        // not cleared, and one outside it that was drawn over.
        setfillstyle(kSolidFill, 3);
        bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
        DrawSetPanel(panel.x, panel.y, panel.title, panel.label1, panel.label2, panel.label3);
        // Taken before the loop over the texts, because RenderTextAlone clears the screen.
        Screen actual = MemoryScreenSnapshot();

        ScreenRect area = {panel.x, panel.y, panel.x + kPanelWidth - 1, panel.y + kPanelHeight - 1};
        Screen expected(actual.size(), 3);
        for (int y = area.top; y <= area.bottom; y++)
            for (int x = area.left; x <= area.right; x++)
                expected[y * kScreenWidth + x] = 0;
        auto set = [&](int x, int y, int colour) {
            expected[(panel.y + y) * kScreenWidth + panel.x + x] = std::uint8_t(colour);
        };
        // The two vertical lines stand 256 columns apart, one column for each sample of a set,
        // with the right border just past the last sample.
        for (int y = 25; y <= 130; y++) {
            set(32, y, 14);
            set(288, y, 14);
        }
        for (int x = 32; x <= 288; x++)
            set(x, 130, 14);
        const PanelText texts[] = {
            {159, 10, panel.title, 15},  {60, 20, panel.label1, 15}, {159, 20, panel.label2, 15},
            {259, 20, panel.label3, 15}, {15, 30, "1.0", 14},        {15, 80, "0.5", 14},
            {15, 130, "0", 14},
        };
        for (const PanelText &text : texts) {
            int sx = panel.x + text.x, sy = panel.y + text.y;
            Screen alone = RenderTextAlone(sx, sy, text.text, text.colour, true);
            ScreenRect box = CentredTextBox(sx, sy, text.text);
            // Copies the text's whole box, black included, but only where it lies inside the
            // panel. At 8 pixels a character the widest title starts at column 282, left of the
            // panel's edge at 319, and that part must keep the background colour.
            for (int y = area.top; y <= area.bottom; y++)
                for (int x = area.left; x <= area.right; x++)
                    if (InRect(box, x, y))
                        expected[y * kScreenWidth + x] = alone[y * kScreenWidth + x];
        }
        EXPECT_TRUE(SameScreen(actual, expected));
    }
}

struct CursorCase {
    const char *name;
    int x, y;
    const float *X;
    float xo;
    int column;
};

const CursorCase kCursorCases[] = {
    {"temperature 72", 319, 0, T, 72, 32 + 102},
    {"temperature 120 is on the right border", 319, 0, T, 120, 288},
    {"temperature 40 is on the grade axis", 319, 0, T, 40, 32},
    {"humidity 45", 319, 150, H, 45, 32 + 80},
    {"fan speed 613.888", 0, 0, FS, 613.888916f, 32 + 93},
    {"fan speed 613.888 in the lower chart", 319, 300, FS, 613.888916f, 32 + 93},
};

TEST_F(ChartTest, CursorIsOneWhiteColumnFromRow30To130AtTheValue)
{
    for (const CursorCase &cursor : kCursorCases) {
        SCOPED_TRACE(cursor.name);
        OpenBlankScreen();
        DrawValueCursor(cursor.x, cursor.y, cursor.xo, cursor.X);
        std::vector<Lit> lit = LitPixels(MemoryScreenSnapshot());
        // Rows 30 to 130 inclusive make 101 pixels, and the scan order puts pixel i on row 30 + i.
        ASSERT_EQ(lit.size(), 101u);
        for (std::size_t i = 0; i < lit.size(); i++) {
            EXPECT_EQ(lit[i].x, cursor.x + cursor.column);
            EXPECT_EQ(lit[i].y, cursor.y + 30 + int(i));
            EXPECT_EQ(lit[i].colour, 15);
        }
    }
}

TEST_F(ChartTest, WarmCurveRunsFromColumn97To223WithItsPeakOnRow30AtColumn160)
{
    PlotFuzzySet(319, 0, T, WARM, 11);
    std::vector<Lit> lit = LitPixels(MemoryScreenSnapshot());
    std::vector<int> row_of(kScreenWidth, -1);
    for (const Lit &pixel : lit) {
        EXPECT_EQ(pixel.colour, 11);
        EXPECT_EQ(row_of[pixel.x], -1) << "two pixels in column " << pixel.x;
        row_of[pixel.x] = pixel.y;
    }
    ASSERT_EQ(lit.size(), std::size_t(223 - 97 + 1));
    for (int column = 97; column <= 223; column++)
        ASSERT_NE(row_of[319 + column], -1) << "column " << column;
    // Column 97 is sample 65, at 60.3125, with grade 0.015625; 100 times that truncates to 1, one
    // row above the base line at 130.
    EXPECT_EQ(row_of[319 + 97], 129);
    EXPECT_EQ(row_of[319 + 223], 129);
    EXPECT_EQ(row_of[319 + 160], 30);
    // Rows count downwards, so a rising grade means a row that falls or stays.
    for (int column = 98; column <= 160; column++)
        EXPECT_LE(row_of[319 + column], row_of[319 + column - 1]) << "column " << column;
    for (int column = 161; column <= 223; column++)
        EXPECT_GE(row_of[319 + column], row_of[319 + column - 1]) << "column " << column;
}

TEST_F(ChartTest, GradeStoredJustBelowPoint45LandsOnRow86)
{
    // 0.45f is 0.449999988..., so 100 times it truncates to 44 unless rounded to float first.
    const float kAlmostHalf[5] = {0.45f, 0.45f, 0.45f, 0.45f, 0.45f};
    PlotFuzzySet(0, 0, T, kAlmostHalf, 12);
    std::vector<Lit> lit = LitPixels(MemoryScreenSnapshot());
    // One pixel for each of the 256 samples. With all of them on row 86, which is 130 - 44, the
    // scan order is also the column order.
    ASSERT_EQ(lit.size(), 256u);
    for (std::size_t i = 0; i < lit.size(); i++) {
        EXPECT_EQ(lit[i].x, 32 + int(i));
        EXPECT_EQ(lit[i].y, 86);
        EXPECT_EQ(lit[i].colour, 12);
    }
}

TEST_F(ChartTest, SamplesRunFromTheFirstBreakpointToOneStepBelowTheLast)
{
    // Grade 1 only at X[0], and rising to 1 only at X[4]: sample 255 (119.6875) has 0.984375.
    const float kFirstOnly[5] = {1, 0, 0, 0, 0};
    const float kRisingToLast[5] = {0, 0, 0, 0, 1};
    PlotFuzzySet(319, 0, T, kFirstOnly, 10);
    std::vector<Lit> first = LitPixels(MemoryScreenSnapshot());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().x, 319 + 32);
    EXPECT_EQ(first.front().y, 30);

    OpenBlankScreen();
    PlotFuzzySet(319, 0, T, kRisingToLast, 10);
    std::vector<Lit> last = LitPixels(MemoryScreenSnapshot());
    int rightmost = -1, row = -1;
    for (const Lit &pixel : last)
        if (pixel.x > rightmost) {
            // The strict comparison keeps the first pixel met in the rightmost column; grade
            // 0.984375 then gives 98 rows above the base line.
            rightmost = pixel.x;
            row = pixel.y;
        }
    EXPECT_EQ(rightmost, 319 + 287);
    EXPECT_EQ(row, 130 - 98);
}

// The first sample index at which the samples reach `edge`.
int FirstSampleReaching(const double *samples, double edge)
{
    for (int i = 0; i < 256; i++)
        if (samples[i] >= edge)
            return i;
    // One past the last sample stands for an edge that is not reached, so it still compares as
    // different from a real index.
    return 256;
}

TEST_F(ChartTest, SamplesAdvanceByRepeatedFloatAddition)
{
    // Over 0..0.7 the step keeps low bits that the growing sum drops, so sample k, reached
    // by adding the step k times, is not k steps rounded once. A set that jumps from 0 to 1 at
    // such a sample shows where the plot's samples lie.
    const float top = 0.7f;
    const float step = float(double(top) / 256.0);
    double added[256], multiplied[256];
    float v = 0;
    for (int i = 0; i < 256; i++) {
        added[i] = v;
        multiplied[i] = float(double(step) * i);
        v = float(double(step) + double(v));
    }
    float edge = -1;
    int expected = -1;
    for (int k = 1; k < 256 && edge < 0; k++) {
        // Two candidates cover both directions of drift. If the product lies below the sum, the
        // sum itself is reached at k by addition but later by multiplication; if the product lies
        // above, the next float up is reached at k by multiplication but later by addition.
        for (float candidate : {float(added[k]), std::nextafter(float(added[k]), 1.0f)}) {
            int by_addition = FirstSampleReaching(added, candidate);
            if (by_addition != FirstSampleReaching(multiplied, candidate)) {
                edge = candidate;
                expected = by_addition;
                break;
            }
        }
    }
    ASSERT_GE(edge, 0) << "no sample where addition and multiplication part";

    // The repeated breakpoint makes the jump: grade 0 below edge and 1 from it on, without a slope
    // that would blur the sample where it happens.
    const float X[5] = {0, edge, edge, top, top};
    const float kStepUp[5] = {0, 0, 1, 1, 1};
    PlotFuzzySet(0, 0, X, kStepUp, 9);
    std::vector<Lit> lit = LitPixels(MemoryScreenSnapshot());
    ASSERT_FALSE(lit.empty());
    // The lit samples share grade 1 and so row 30, which makes the front pixel the leftmost.
    EXPECT_EQ(lit.front().x, 32 + expected);
    EXPECT_EQ(lit.size(), std::size_t(256 - expected));
}

TEST_F(ChartTest, ZeroGradesLeaveThePanelUntouched)
{
    // The panel's yellow base line matters here: a zero grade plotted on row 130 would change its
    // colour by exclusive-or.
    DrawSetPanel(319, 0, "Temperature (F)", "COOL", "WARM", "HOT");
    Screen panel = MemoryScreenSnapshot();
    PlotFuzzySet(319, 0, T, ZERO, 10);
    EXPECT_TRUE(SameScreen(MemoryScreenSnapshot(), panel));

    // COOL is zero from 80 on: sample 128 (column 160) onwards leaves the base line alone.
    PlotFuzzySet(319, 0, T, COOL, 10);
    Screen cool = MemoryScreenSnapshot();
    EXPECT_TRUE(SameInRect(cool, panel, {319 + 160, 0, 319 + 319, 150}));
    EXPECT_EQ(PixelAt(cool, 319 + 159, 129), 10);
}

TEST_F(ChartTest, CurvesMeetingOnAPixelCombineByExclusiveOr)
{
    // At 70 (sample 96, column 128) COOL and WARM both have grade 0.5: row 80.
    PlotFuzzySet(319, 0, T, COOL, 10);
    PlotFuzzySet(319, 0, T, WARM, 11);
    // The result is 1, which neither curve has; plain overwriting would leave 11.
    EXPECT_EQ(MemoryScreenPixel(319 + 128, 80), 10 ^ 11);
}

struct OverlayCase {
    const char *name;
    void (*draw)(void);
};

const float kOutputSet[5] = {0.45f, 0.45f, 0.3f, 0.1f, 0.1f};

const OverlayCase kOverlayCases[] = {
    {"a set plotted over the others", [] { PlotFuzzySet(319, 0, T, WARM, 11); }},
    {"a set over the cursor", [] { PlotFuzzySet(319, 0, T, kOutputSet, 15); }},
    {"the cursor over the curves", [] { DrawValueCursor(319, 0, 72, T); }},
    {"the cursor on the right border", [] { DrawValueCursor(319, 0, 120, T); }},
    {"the cursor on the grade axis", [] { DrawValueCursor(319, 0, 40, T); }},
};

TEST_F(ChartTest, DrawingAnOverlayTwiceLeavesThePanelAsBefore)
{
    DrawSetPanel(319, 0, "Temperature (F)", "COOL", "WARM", "HOT");
    PlotFuzzySet(319, 0, T, COOL, 10);
    PlotFuzzySet(319, 0, T, WARM, 11);
    PlotFuzzySet(319, 0, T, HOT, 12);
    DrawValueCursor(319, 0, 72, T);
    Screen before = MemoryScreenSnapshot();
    for (const OverlayCase &overlay : kOverlayCases) {
        SCOPED_TRACE(overlay.name);
        overlay.draw();
        // Guards against an overlay that draws nothing, which would pass the restore check below.
        // The second draw has to bring the panel back, since the next case starts from the same
        // screen.
        EXPECT_FALSE(SameScreen(MemoryScreenSnapshot(), before));
        overlay.draw();
        EXPECT_TRUE(SameScreen(MemoryScreenSnapshot(), before));
    }
}

} // namespace
