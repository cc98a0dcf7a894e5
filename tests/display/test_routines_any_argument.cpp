// The chart and gauge routines with any argument: positions at the int limits, NULL texts,
// and NaN, infinite and huge floats. Whatever they get, they draw only inside their own
// panel or gauge, keep every pixel an index 0..15 and give back the caller's viewport.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "charts.h"
#include "fuzzy_engine.h"
#include "gauge_check.h"
#include "gauges.h"
#include "graphics.h"
#include "memory_backend.h"

namespace
{

class RoutinesAnyArgument : public ScreenTest
{
};

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

const ViewportSettings kOddCallerViewport = {600, 470, 10, 5, 0};

void SetOddCallerViewport(void)
{
    const ViewportSettings &v = kOddCallerViewport;
    setviewport(v.left, v.top, v.right, v.bottom, v.clip);
}

testing::AssertionResult CallersViewportIsBack(void)
{
    ViewportSettings now;
    getviewsettings(&now);
    const ViewportSettings &v = kOddCallerViewport;
    if (now.left == v.left && now.top == v.top && now.right == v.right && now.bottom == v.bottom &&
        now.clip == v.clip)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "viewport (" << now.left << ", " << now.top << ")-("
                                       << now.right << ", " << now.bottom << ") clip " << now.clip;
}

// A screen of index 5 everywhere, so that a write of any index outside the box shows.
Screen PaintedScreen(void)
{
    setviewport(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
    setfillstyle(kSolidFill, 5);
    bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    return MemoryScreenSnapshot();
}

testing::AssertionResult OnlyBoxChanged(const Screen &before, const Screen &after,
                                        const ScreenRect &box)
{
    for (int y = 0; y < kScreenHeight; y++) {
        for (int x = 0; x < kScreenWidth; x++) {
            int pixel = PixelAt(after, x, y);
            if (pixel < 0 || pixel > 15)
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << pixel;
            if (!InRect(box, x, y) && pixel != PixelAt(before, x, y))
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") outside the routine's area changed";
        }
    }
    return testing::AssertionSuccess();
}

const int kLimitPositions[][2] = {
    {INT_MAX, INT_MAX}, {INT_MAX - 100, 0}, {0, INT_MAX - 100}, {INT_MIN, INT_MIN}, {INT_MIN, 0},
};

TEST_F(RoutinesAnyArgument, PanelsAndGaugesAtTheIntLimitsDrawNothing)
{
    for (const auto &at : kLimitPositions) {
        int x = at[0], y = at[1];
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        Screen before = PaintedScreen();
        SetOddCallerViewport();
        DrawSetPanel(x, y, "Temperature (F)", "COOL", "WARM", "HOT");
        PlotFuzzySet(x, y, T, WARM, 11);
        DrawValueCursor(x, y, 72, T);
        DrawGaugeFrame(x, y, "T");
        DrawGaugeValue(x, y, 72, T, 10);
        EXPECT_TRUE(CallersViewportIsBack());
        EXPECT_TRUE(MemoryScreenSnapshot() == before);
    }
}

TEST_F(RoutinesAnyArgument, NullTextsDrawLikeEmptyOnes)
{
    DrawSetPanel(319, 0, "", "", "", "");
    DrawGaugeFrame(10, 170, "");
    Screen empty = MemoryScreenSnapshot();
    OpenBlankScreen();
    DrawSetPanel(319, 0, nullptr, nullptr, nullptr, nullptr);
    DrawGaugeFrame(10, 170, nullptr);
    EXPECT_TRUE(SameScreen(MemoryScreenSnapshot(), empty));
}

const float kOddFloats[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 0.0f, -0.0f, 1e-30f, 72.0f};

// A universe or grades of five copies of one odd value, or the odd value in the middle of
// the built-in temperature universe.
struct FloatSet {
    float values[5];
};

std::vector<FloatSet> OddSets(void)
{
    std::vector<FloatSet> sets;
    for (float odd : kOddFloats) {
        sets.push_back({{odd, odd, odd, odd, odd}});
        sets.push_back({{T[0], T[1], odd, T[3], T[4]}});
        sets.push_back({{odd, T[1], T[2], T[3], T[4]}});
        sets.push_back({{T[0], T[1], T[2], T[3], odd}});
    }
    sets.push_back({{T[4], T[3], T[2], T[1], T[0]}}); // out of order
    return sets;
}

struct RoutineArea {
    const char *name;
    ScreenRect box;    // screen area of the routine drawn at (319, 150) or (110, 170)
    bool takes_grades; // odd grades for the plot, odd values for the others
    std::function<void(float xo, const float *X, const float *A)> draw;
};

const RoutineArea kFloatRoutines[] = {
    {"PlotFuzzySet",
     {319, 150, 638, 300},
     true,
     [](float, const float *X, const float *A) { PlotFuzzySet(319, 150, X, A, 11); }},
    {"DrawValueCursor",
     {319, 150, 638, 300},
     false,
     [](float xo, const float *X, const float *) { DrawValueCursor(319, 150, xo, X); }},
    {"DrawGaugeValue",
     {110, 170, 190, 315},
     false,
     [](float xo, const float *X, const float *) { DrawGaugeValue(110, 170, xo, X, 11); }},
};

TEST_F(RoutinesAnyArgument, OddFloatsDrawOnlyInsideTheRoutinesArea)
{
    std::vector<FloatSet> sets = OddSets();
    std::vector<FloatSet> values;
    for (float xo : kOddFloats)
        values.push_back({{xo, xo, xo, xo, xo}});
    for (const RoutineArea &routine : kFloatRoutines) {
        for (const FloatSet &X : sets) {
            for (const FloatSet &second : routine.takes_grades ? sets : values) {
                Screen before = PaintedScreen();
                SetOddCallerViewport();
                routine.draw(second.values[0], X.values, second.values);
                ASSERT_TRUE(CallersViewportIsBack()) << routine.name;
                ASSERT_TRUE(OnlyBoxChanged(before, MemoryScreenSnapshot(), routine.box))
                    << routine.name << " with " << second.values[0] << " over " << X.values[0]
                    << ".." << X.values[4];
            }
        }
    }
}

// NaN takes position 0: the cursor on the grade axis, the gauge empty with the text 0.
TEST_F(RoutinesAnyArgument, NotANumberTakesTheLowestPosition)
{
    DrawGaugeFrame(110, 170, "H");
    DrawGaugeValue(110, 170, kNaN, H, 11);
    EXPECT_TRUE(GaugeShows(MemoryScreenSnapshot(), 110, 170, 0, 11, "0"));
    OpenBlankScreen();
    DrawValueCursor(319, 150, kNaN, H);
    for (int y = 180; y <= 280; y++)
        EXPECT_EQ(MemoryScreenPixel(319 + 32, y), 15) << "row " << y;
}

} // namespace
