// Tests of TARVELO's driver on the in-memory screen: the start-up picture, the output shown
// while waiting for a key, the arrow keys with their limits, other keys, and quitting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_run.h"
#include "float_compare.h"
#include "fuzzy_engine.h"
#include "gauge_check.h"
#include "graphics.h"
#include "memory_backend.h"
#include "tarvelo_driver.h"

namespace
{

// Runs the whole controller on scripted keys and checks its state and pictures. A key is delivered
// at a wait, and the screen recorded there shows the inputs before that key takes effect, so
// seeing the result of a key takes one more key and a second wait. Output curves and cursors exist
// only while the driver waits, which lets a test isolate them by comparing the recorded screen
// with a snapshot taken after the cycle. Loops over tables reset the driver for every case, and
// quitting is checked in a child process because it ends the program.
struct Region {
    int x, y;
};

// These are top left corners. Neighbouring charts overlap by one line: column 319 belongs to the
// output chart and to those on its right, rows 150 and 300 to two charts of the right-hand column.
constexpr Region kOutputChart = {0, 0};
constexpr Region kTemperatureChart = {319, 0};
constexpr Region kHumidityChart = {319, 150};
constexpr Region kFanSpeedChart = {319, 300};
constexpr Region kCharts[] = {kOutputChart, kTemperatureChart, kHumidityChart, kFanSpeedChart};
// In the order temperature, humidity, fan speed, which the loop over gauge_labels depends on.
constexpr Region kGauges[] = {{10, 170}, {110, 170}, {210, 170}};

ScreenRect ChartBox(Region chart)
{
    return {chart.x, chart.y, chart.x + 319, chart.y + 150};
}

// The pixels of box in which two screens differ, as (x, y, a ^ b).
struct Change {
    int x, y, difference;
};

// The exclusive-or of two colours is zero exactly where they agree. For a pixel that an overlay
// was combined with, it gives back the overlay's colour, whatever lies beneath.
std::vector<Change> Changes(const Screen &a, const Screen &b, const ScreenRect &box)
{
    std::vector<Change> changes;
    for (int y = box.top; y <= box.bottom; y++)
        for (int x = box.left; x <= box.right; x++)
            if (int d = PixelAt(a, x, y) ^ PixelAt(b, x, y))
                changes.push_back({x, y, d});
    return changes;
}

// Whether the changes are exactly white cursor columns, rows 30..130 of the chart.
testing::AssertionResult CursorColumnsChanged(const std::vector<Change> &changes, Region chart,
                                              std::vector<int> columns)
{
    // An empty list of columns demands that nothing changed, which is how a cursor that stays put
    // is checked.
    std::vector<Change> expected;
    for (int y = chart.y + 30; y <= chart.y + 130; y++)
        for (int column : columns)
            expected.push_back({chart.x + column, y, 15});
    // Puts the pixels in the row-by-row order that Changes produces, so the caller may list the
    // columns in any order.
    std::sort(expected.begin(), expected.end(),
              [](const Change &a, const Change &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // The counts must agree before the loop below, which indexes both lists with one counter.
    if (changes.size() != expected.size())
        return testing::AssertionFailure()
               << changes.size() << " pixels changed, not " << expected.size();
    for (std::size_t i = 0; i < changes.size(); i++)
        if (changes[i].x != expected[i].x || changes[i].y != expected[i].y ||
            changes[i].difference != 15)
            return testing::AssertionFailure() << "pixel (" << changes[i].x << "," << changes[i].y
                                               << ") changed by " << changes[i].difference;
    return testing::AssertionSuccess();
}

const char *const kHelpLines[] = {
    "Tarvelo Controller",
    "Increase Temperature - CURSOR UP",
    "Decrease Temperature - CURSOR DOWN",
    "Increase Humidity    - CURSOR RIGHT",
    "Decrease Humidity    - CURSOR LEFT",
    "Quit program         - Q,q",
};
// Top rows of the help lines, matched to kHelpLines by index.
const int kHelpRows[] = {350, 370, 380, 390, 400, 410};

struct ColumnPixel {
    int y, colour;
};

TEST_F(DriverTest, StartUpPictureShowsHelpChartsCursorsAndGauges)
{
    InitController();
    Screen start = MemoryScreenSnapshot();

    // At the starting values no cursor stands on column 288, so the border shows its plain yellow
    // in all four charts.
    for (Region chart : kCharts)
        for (int y = chart.y + 25; y <= chart.y + 130; y++)
            EXPECT_EQ(PixelAt(start, chart.x + 288, y), 14)
                << "right border of " << chart.x << "," << chart.y << " row " << y;
    for (Region gauge : kGauges) {
        for (int x = gauge.x; x <= gauge.x + 80; x++) {
            EXPECT_EQ(PixelAt(start, x, gauge.y), 12);
            EXPECT_EQ(PixelAt(start, x, gauge.y + 145), 12);
        }
        for (int y = gauge.y; y <= gauge.y + 145; y++) {
            EXPECT_EQ(PixelAt(start, gauge.x, y), 12);
            EXPECT_EQ(PixelAt(start, gauge.x + 80, y), 12);
        }
    }

    // Temperature 72 is sample 102 (71.875): COOL 0.40625 on row 90, WARM 0.59375 on row 71;
    // the white cursor combines with them and with the yellow base line by exclusive-or.
    for (int y = 30; y <= 130; y++) {
        // Rows follow from 130 minus the truncated hundredfold grade: 0.40625 gives 130 - 40 = 90
        // and 0.59375 gives 130 - 59 = 71. The crossings then have colours 5 and 4, and the base
        // line has 1.
        int expected = y == 71 ? 15 ^ 11 : y == 90 ? 15 ^ 10 : y == 130 ? 15 ^ 14 : 15;
        EXPECT_EQ(PixelAt(start, 319 + 134, y), expected) << "row " << y;
    }
    // Humidity 45 is sample 80: DRY 0.75 on row 55, MOIST 0.25 on row 105.
    for (int y = 30; y <= 130; y++) {
        // Sample 80 is exactly 20 + 80 * 0.3125 = 45, so the grades 0.75 and 0.25 give rows 55 and
        // 105 without truncation.
        int expected = y == 55 ? 15 ^ 10 : y == 105 ? 15 ^ 11 : y == 130 ? 15 ^ 14 : 15;
        EXPECT_EQ(PixelAt(start, 319 + 112, 150 + y), expected) << "row " << y;
    }
    // No output cursor yet: both fan-speed base lines are whole, the output chart is empty.
    for (int x = 32; x <= 288; x++) {
        // A cursor reaches down to row 130, so even one would break the yellow line here.
        EXPECT_EQ(PixelAt(start, kFanSpeedChart.x + x, kFanSpeedChart.y + 130), 14);
        EXPECT_EQ(PixelAt(start, x, 130), 14);
    }
    // Starts at row 24 because the boxes of the labels centred on row 20 end at row 23, and leaves
    // out the axes on columns 32 and 288.
    for (int y = 24; y <= 129; y++)
        for (int x = 33; x <= 287; x++)
            ASSERT_EQ(PixelAt(start, x, y), 0) << "output chart at " << x << "," << y;
    // The lines where panels meet stay black.
    for (int y = 0; y <= 450; y++)
        EXPECT_EQ(PixelAt(start, 319, y), 0) << "column 319 row " << y;
    for (int x = 319; x <= 638; x++) {
        EXPECT_EQ(PixelAt(start, x, 150), 0) << "row 150 column " << x;
        EXPECT_EQ(PixelAt(start, x, 300), 0) << "row 300 column " << x;
    }

    // The bar is the truncated percentage of the input's range: 72 in 40..120 gives 40, and 45 in
    // 20..100 gives 31.25, hence 31. The check clears the screen, so from here on only the
    // snapshot can be used.
    EXPECT_TRUE(GaugeShows(start, 10, 170, 40, 10, "72"));
    EXPECT_TRUE(GaugeShows(start, 110, 170, 31, 11, "45"));
    EXPECT_TRUE(GaugeShows(start, 210, 170, 0, 14, "250"));
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(ShowsText(start, 20, kHelpRows[i], kHelpLines[i], 15, false));
    const struct {
        Region chart;
        const char *title, *labels[3];
    } titles[] = {
        {kOutputChart, "TarveloSpeed (rpm)", {"LOW", "MED", "HIGH"}},
        {kTemperatureChart, "Temperature (F)", {"COOL", "WARM", "HOT"}},
        {kHumidityChart, "Humidity (%)", {"DRY", "MOIST", "WET"}},
        {kFanSpeedChart, "FanSpeed (rpm)", {"LOW", "MED", "HIGH"}},
    };
    // Label centres as panel columns, matched by index to the three labels of each title entry.
    const int label_x[] = {60, 159, 259};
    for (const auto &panel : titles) {
        EXPECT_TRUE(
            ShowsText(start, panel.chart.x + 159, panel.chart.y + 10, panel.title, 15, true));
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(ShowsText(start, panel.chart.x + label_x[i], panel.chart.y + 20,
                                  panel.labels[i], 15, true));
    }
    const char *gauge_labels[] = {"T", "H", "FS"};
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(
            ShowsText(start, kGauges[i].x + 40, kGauges[i].y + 140, gauge_labels[i], 15, true));
}

TEST_F(DriverTest, FirstCycleShowsFanSpeed613WithOutputCursorsOnColumn125)
{
    std::vector<Wait> waits;
    StartDriver(&waits);
    Press({'x'});
    ASSERT_EQ(waits.size(), 1u);
    const Screen &shown = waits[0].screen;
    // Taken after the cycle has returned, when the output overlays are gone; the differences from
    // the recorded screen are therefore the overlays themselves.
    Screen after = MemoryScreenSnapshot();

    // 613.888... from grades and sums each rounded to float: within a few ulp.
    EXPECT_TRUE(FloatWithinUlps(fs_cur, 5525.0f / 9, 4));
    EXPECT_TRUE(CursorColumnsChanged(Changes(shown, after, ChartBox(kFanSpeedChart)),
                                     kFanSpeedChart, {125}));
    // The output chart shows O = {0.45, 0.45, 0.3, 0.1, 0.1}, positive everywhere, so one
    // white pixel per column, and the cursor, which cancels the curve's pixel in its column.
    std::vector<int> changed_in_column(320, 0);
    for (const Change &change : Changes(shown, after, ChartBox(kOutputChart))) {
        EXPECT_EQ(change.difference, 15);
        EXPECT_GE(change.y, 30);
        EXPECT_LE(change.y, 130);
        // The chart's left edge is screen column 0, so the screen column serves directly as the
        // index.
        changed_in_column[change.x]++;
    }
    for (int x = 0; x < 320; x++) {
        // Column 125 is 32 + 93. Its cursor has 101 pixels, but on one of them the white curve
        // cancels the white cursor, which leaves 100 changes. The other sample columns, 32 to 287,
        // have the curve's single pixel.
        int expected = x == 125 ? 100 : x >= 32 && x <= 287 ? 1 : 0;
        EXPECT_EQ(changed_in_column[x], expected) << "column " << x;
    }
    // Everything else, the fan-speed gauge included, stays as shown.
    ScreenRect lower_left = {0, 151, 318, kScreenHeight - 1};
    EXPECT_TRUE(SameInRect(after, shown, lower_left));
    EXPECT_TRUE(SameInRect(after, shown, ChartBox(kTemperatureChart)));
    EXPECT_TRUE(SameInRect(after, shown, ChartBox(kHumidityChart)));
    EXPECT_TRUE(GaugeShows(shown, 210, 170, 36, 14, "613"));
}

TEST_F(DriverTest, Temperature76Humidity20Shows499WithBar24)
{
    // The inputs are set before the driver starts, so the first wait already shows their output.
    t_cur = 76;
    h_cur = 20;
    std::vector<Wait> waits;
    StartDriver(&waits);
    Press({'x'});
    ASSERT_EQ(waits.size(), 1u);
    // The result is the float just below 500. The gauge truncates it, so the text is 499 and not
    // 500.
    EXPECT_TRUE(FloatWithinUlps(waits[0].fs, std::nextafter(500.0f, 0.0f)));
    EXPECT_TRUE(GaugeShows(waits[0].screen, 210, 170, 24, 14, "499"));
}

struct ArrowCase {
    const char *name;
    float t, h;
    // The bytes as the keyboard delivers them: a lead byte 0 or 224 followed by a scan code, or
    // one plain byte. The plain byte 200 is 72 + 128.
    std::vector<int> key;
    float t_after, h_after;
    Region chart;
    // Panel columns of the cursor before and after the key; equal values mean that it must not
    // move. For example, 73 lies 33 * 3.2 = 105.6 samples from 40, which gives column 32 + 105 =
    // 137.
    int old_column, new_column;
    Region gauge;
    // The bar's height after the key: 73 gives 33 * 1.25 = 41.25, hence 41.
    int colour, hpx;
    const char *text;
};

// clang-format off
const ArrowCase kArrowCases[] = {
    {"cursor up",                           72,     45,    {0, 72},   73,  45,  kTemperatureChart, 134, 137, {10, 170},  10, 41,  "73"},
    {"cursor up, lead byte 224",            72,     45,    {224, 72}, 73,  45,  kTemperatureChart, 134, 137, {10, 170},  10, 41,  "73"},
    {"plain byte 200 is cursor up",         72,     45,    {200},     73,  45,  kTemperatureChart, 134, 137, {10, 170},  10, 41,  "73"},
    {"cursor down",                         72,     45,    {0, 80},   71,  45,  kTemperatureChart, 134, 131, {10, 170},  10, 38,  "71"},
    {"cursor right",                        72,     45,    {0, 77},   72,  46,  kHumidityChart,    112, 115, {110, 170}, 11, 32,  "46"},
    {"cursor left",                         72,     45,    {224, 75}, 72,  44,  kHumidityChart,    112, 108, {110, 170}, 11, 30,  "44"},
    {"cursor up at 120 stays",              120,    45,    {0, 72},   120, 45,  kTemperatureChart, 288, 288, {10, 170},  10, 100, "120"},
    {"cursor down at 40 stays",             40,     45,    {0, 80},   40,  45,  kTemperatureChart, 32,  32,  {10, 170},  10, 0,   "40"},
    {"cursor right at 100 stays",           72,     100,   {0, 77},   72,  100, kHumidityChart,    288, 288, {110, 170}, 11, 100, "100"},
    {"cursor left at 20 stays",             72,     20,    {0, 75},   72,  20,  kHumidityChart,    32,  32,  {110, 170}, 11, 0,   "20"},
    {"cursor up from 119.5 stops at 120",   119.5f, 45,    {0, 72},   120, 45,  kTemperatureChart, 286, 288, {10, 170},  10, 100, "120"},
    {"cursor down from 40.5 stops at 40",   40.5f,  45,    {0, 80},   40,  45,  kTemperatureChart, 33,  32,  {10, 170},  10, 0,   "40"},
    {"cursor right from 99.5 stops at 100", 72,     99.5f, {0, 77},   72,  100, kHumidityChart,    286, 288, {110, 170}, 11, 100, "100"},
    {"cursor left from 20.5 stops at 20",   72,     20.5f, {0, 75},   72,  20,  kHumidityChart,    33,  32,  {110, 170}, 11, 0,   "20"},
};
// clang-format on

TEST_F(DriverTest, ArrowKeysMoveAnInputByOneWithinItsUniverse)
{
    for (const ArrowCase &arrow : kArrowCases) {
        SCOPED_TRACE(arrow.name);
        // Comes before the case's own inputs are assigned, so that no value, wait or picture of
        // the previous case carries over.
        ResetDriver();
        t_cur = arrow.t;
        h_cur = arrow.h;
        std::vector<Wait> waits;
        StartDriver(&waits);
        Press(arrow.key);
        EXPECT_TRUE(FloatWithinUlps(t_cur, arrow.t_after));
        EXPECT_TRUE(FloatWithinUlps(h_cur, arrow.h_after));
        // The arrow key has already changed the input, but the new picture is recorded at the next
        // wait, which this key provides.
        Press({'x'});
        ASSERT_EQ(waits.size(), 2u);
        // Moving a cursor changes two columns: the old one loses its white and the new one gains
        // it. At a limit the list stays empty.
        std::vector<int> columns;
        if (arrow.old_column != arrow.new_column)
            columns = {std::min(arrow.old_column, arrow.new_column),
                       std::max(arrow.old_column, arrow.new_column)};
        EXPECT_TRUE(
            CursorColumnsChanged(Changes(waits[0].screen, waits[1].screen, ChartBox(arrow.chart)),
                                 arrow.chart, columns));
        EXPECT_TRUE(GaugeShows(waits[1].screen, arrow.gauge.x, arrow.gauge.y, arrow.hpx,
                               arrow.colour, arrow.text));
    }
}

struct OtherKeyCase {
    const char *name;
    std::vector<int> key;
};

// The scan codes 81 and 113 are the character codes of Q and q. They must not quit here, because
// they follow a lead byte.
const OtherKeyCase kOtherKeys[] = {
    {"a letter", {'x'}},
    {"F1", {0, 59}},
    {"Home, lead byte 224", {224, 71}},
    {"page down, whose scan code is the code of Q", {0, 81}},
    {"scan code of q", {224, 113}},
    {"a control byte", {1}},
    {"plain byte 255", {255}},
    {"plain byte 201, next to cursor up", {201}},
};

TEST_F(DriverTest, OtherKeysRunACycleWithUnchangedInputsAndTheSamePicture)
{
    for (const OtherKeyCase &other : kOtherKeys) {
        SCOPED_TRACE(other.name);
        ResetDriver();
        std::vector<Wait> waits;
        StartDriver(&waits);
        Press(other.key);
        EXPECT_TRUE(FloatWithinUlps(t_cur, 72.0f));
        EXPECT_TRUE(FloatWithinUlps(h_cur, 45.0f));
        Press({'x'});
        ASSERT_EQ(waits.size(), 2u);
        // Equal inputs must give an equal output, and with it a picture that agrees in every
        // pixel, so no overlay may be left over from the cycle before.
        EXPECT_TRUE(FloatWithinUlps(waits[1].fs, waits[0].fs));
        EXPECT_TRUE(SameScreen(waits[1].screen, waits[0].screen));
    }
}

// Keys typed while the program was stopped: 50 cursor right, 200 x and 30 cursor up arrive
// at one wait, more bytes than the keyboard queue holds. Every key runs its cycle, so the
// program ends at temperature 102 and humidity 95 with the screen of those keys pressed one
// at a time, and a key typed after them is read as itself.
TEST_F(DriverTest, KeysTypedDuringAStallAreAllApplied)
{
    std::vector<std::vector<int>> keys;
    // Starting from 72 and 45, 50 steps right give humidity 95 and 30 steps up give temperature
    // 102. Neither reaches its limit of 100 or 120, so a lost or doubled key would show.
    keys.insert(keys.end(), 50, {224, 77});
    keys.insert(keys.end(), 200, {'x'});
    keys.insert(keys.end(), 30, {224, 72});
    // The character code of H is 72, the scan code of cursor up. If a lead byte were left over
    // from the burst, this key would raise the temperature to 103.
    keys.push_back({'H'});

    std::vector<Screen> screens;
    // The run with one key per wait comes first and gives screens[0], the reference for the burst.
    for (bool burst : {false, true}) {
        SCOPED_TRACE(burst ? "in one burst" : "one key per wait");
        ResetDriver();
        std::vector<Wait> waits;
        StartDriver(&waits);
        if (burst)
            MemoryStartBurst();
        // The last key is left out and queued after the burst has ended, so that it arrives at a
        // wait of its own.
        for (std::size_t i = 0; i + 1 < keys.size(); i++)
            MemoryQueueKey(keys[i]);
        MemoryEndBurst();
        MemoryQueueKey(keys.back());
        MemoryQueueKey({'x'});
        while (MemoryPendingKeys() > 0)
            RunControlCycle();
        EXPECT_TRUE(FloatWithinUlps(t_cur, 102.0f)) << t_cur;
        EXPECT_TRUE(FloatWithinUlps(h_cur, 95.0f)) << h_cur;
        ASSERT_FALSE(waits.empty());
        // The last wait comes before the final x is read, so its screen shows the effect of all
        // the keys in the list.
        screens.push_back(waits.back().screen);
        // The burst takes one wait, and H and x one each. Otherwise the 281 keys and the final x
        // take 282.
        EXPECT_EQ(waits.size(), burst ? 3u : keys.size() + 1);
    }
    EXPECT_TRUE(SameScreen(screens[1], screens[0]));
}

TEST_F(DriverTest, OutputOverlaysAreGoneWhenTheCycleReturns)
{
    // The start-up picture has no output curve or cursor, so it serves as the reference for a
    // chart without overlays.
    InitController();
    Screen start = MemoryScreenSnapshot();
    Press({'x'});
    Screen after = MemoryScreenSnapshot();
    EXPECT_TRUE(SameInRect(after, start, ChartBox(kOutputChart)));
    EXPECT_TRUE(SameInRect(after, start, ChartBox(kFanSpeedChart)));
}

// Run in the child at exit: the number of waits, the keys left, and the screen's state.
int g_waits_in_child = 0;

// Counts in a global because the exit handler that reports the number takes no arguments.
void CountWait(void *)
{
    g_waits_in_child++;
}

// Writes to stderr because that is the stream a death test matches. It runs during exit and so
// sees the screen as the driver left it.
void ReportQuitAtExit()
{
    Screen screen = MemoryScreenSnapshot();
    bool cleared = screen == Screen(screen.size(), 0);
    std::fprintf(stderr, "waits %d, keys left %d, screen %s, %s\n", g_waits_in_child,
                 MemoryPendingKeys(), cleared ? "cleared" : "not cleared",
                 MemoryBackendIsOpen() ? "open" : "closed");
}

struct QuitCase {
    const char *name;
    std::vector<int> key; // empty: the window's close button
};

const QuitCase kQuitCases[] = {
    {"Q", {'Q'}},
    {"q", {'q'}},
    {"the window's close button", {}},
};

// GoogleTest runs suites whose names end in DeathTest before the others.
class DriverDeathTest : public DriverTest
{
};

TEST_F(DriverDeathTest, QuitKeysCloseTheScreenAndEndWithStatus0WithoutAnotherCycle)
{
    for (const QuitCase &quit : kQuitCases) {
        SCOPED_TRACE(quit.name);
        ResetDriver();
        // Empties the buffer before the child is started; a forked child would inherit pending
        // output and write it a second time when it exits.
        std::fflush(stdout);
        // The block runs in the child. The cursor-up key queued behind the quit input must still
        // be pending at exit, which shows that no further key was read. If the cycle returned,
        // exit status 9 would fail the test.
        EXPECT_EXIT(
            {
                std::atexit(ReportQuitAtExit);
                InitController();
                MemorySetWaitHook(CountWait, nullptr);
                if (quit.key.empty())
                    MemoryQueueCloseRequest();
                else
                    MemoryQueueKey(quit.key);
                MemoryQueueKey({0, 72});
                RunControlCycle();
                std::exit(9);
            },
            testing::ExitedWithCode(0),
            testing::Eq("waits 1, keys left 1, screen cleared, closed\n"));
    }
}

} // namespace
