// Tests of the pointer in TARVELO's driver on the in-memory screen: a press, a drag and the
// wheel show the same frames as the arrow keys that reach the same values, one cycle per
// step and one present when the steps are done; anywhere else the pointer runs no cycle.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_run.h"
#include "fuzzy_engine.h"
#include "graphics.h"
#include "memory_backend.h"
#include "tarvelo_driver.h"

namespace
{

using Input = ScriptedInput;

constexpr int kLeftHeld = 1 << (kPointerLeft - 1);

Input Press(int x, int y, int button = kPointerLeft)
{
    return {{}, {kPointerPress, x, y, button, 0}};
}
Input Release(int x, int y, int button = kPointerLeft)
{
    return {{}, {kPointerRelease, x, y, button, 0}};
}
Input Drag(int x, int y, int held = kLeftHeld)
{
    return {{}, {kPointerMotion, x, y, held, 0}};
}
Input Wheel(int x, int y, int notches)
{
    return {{}, {kPointerWheel, x, y, 0, notches}};
}

// The arrow key with the given scan code, count times.
std::vector<Input> Arrow(int scan_code, int count)
{
    return std::vector<Input>(count, Input{{224, scan_code}, PointerEvent()});
}
std::vector<Input> Up(int count)
{
    return Arrow(72, count);
}
std::vector<Input> Down(int count)
{
    return Arrow(80, count);
}
std::vector<Input> Right(int count)
{
    return Arrow(77, count);
}
std::vector<Input> Left(int count)
{
    return Arrow(75, count);
}

std::vector<Input> Joined(std::vector<std::vector<Input>> parts)
{
    std::vector<Input> all;
    for (const std::vector<Input> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Outcome {
    std::vector<Wait> waits;
    std::vector<int> presents_at_wait; // presents made before each wait
    std::vector<int> cycles_at_wait;   // cycles completed before each wait
    int cycles = 0;
};

void RecordWait(void *context)
{
    Outcome *run = static_cast<Outcome *>(context);
    run->presents_at_wait.push_back(MemoryPresentCount());
    run->cycles_at_wait.push_back(run->cycles);
    run->waits.push_back(CurrentWait());
}

// Starts the driver at (t, h), scripts the inputs and a final 'x', and runs cycles until the
// script is used up.
Outcome RunInputs(float t, float h, const std::vector<Input> &inputs)
{
    ResetDriver();
    t_cur = t;
    h_cur = h;
    Outcome run;
    InitController();
    MemorySetWaitHook(RecordWait, &run);
    QueueInputsThenX(inputs);
    while (MemoryPendingKeys() > 0 && run.cycles < 10000) {
        RunControlCycle();
        run.cycles++;
    }
    MemorySetWaitHook(nullptr, nullptr);
    return run;
}

// Screen positions: the temperature chart's plot area spans x 351..607, y 25..130, the
// humidity chart's x 351..607, y 175..280; both universes have 3.2 columns per unit, so
// value v sits on panel column 32 + trunc(3.2 (v - X[0])).
struct PointerCase {
    const char *name;
    float t, h;
    std::vector<Input> pointer;
    std::vector<Input> keys; // the arrow keys that reach the same values
    float t_after, h_after;
};

const PointerCase kPointerCases[] = {
    {"temperature click on column 192 sets 90",
     72,
     45,
     {Press(511, 80), Release(511, 80)},
     Up(18),
     90,
     45},
    {"column 190 lies between 89 (188) and 90 (192): the lower wins",
     72,
     45,
     {Press(509, 80)},
     Up(17),
     89,
     45},
    {"bottom left corner of the plot area sets 40", 72, 45, {Press(351, 130)}, Down(32), 40, 45},
    {"top right corner of the plot area sets 120", 72, 45, {Press(607, 25)}, Up(48), 120, 45},
    {"column 286 lies between 119 (284) and 120 (288): the lower wins",
     72,
     45,
     {Press(605, 60)},
     Up(47),
     119,
     45},
    {"humidity click on column 144 sets 55", 72, 45, {Press(463, 200)}, Right(10), 72, 55},
    {"humidity click on the left axis sets 20", 72, 45, {Press(351, 280)}, Left(25), 72, 20},
    {"temperature drag follows the pointer, clamped to the plot area",
     72,
     45,
     {Press(511, 80), Drag(700, 400), Drag(0, 0), Drag(453, 470), Release(453, 470)},
     Joined({Up(18), Up(30), Down(80), Up(32)}),
     72,
     45},
    {"a drag to the int limits stops at the ends of the plot area",
     72,
     45,
     {Press(511, 80), Drag(INT_MIN, 80), Drag(INT_MAX, INT_MIN), Release(INT_MAX, INT_MIN)},
     Joined({Up(18), Down(50), Up(80)}),
     120,
     45},
    {"humidity drag; motion after the release moves nothing",
     72,
     45,
     {Press(463, 200), Drag(367, 240), Release(367, 240), Drag(607, 200)},
     Joined({Right(10), Left(30)}),
     72,
     25},
    {"a press after a press in the other chart moves the other input",
     72,
     45,
     {Press(511, 80), Press(463, 200)},
     Joined({Up(18), Right(10)}),
     90,
     55},
    {"wheel over the temperature chart and gauge",
     72,
     45,
     {Wheel(480, 10, 1), Wheel(50, 250, -2)},
     Joined({Up(1), Down(2)}),
     71,
     45},
    {"wheel over the humidity chart and gauge",
     72,
     45,
     {Wheel(480, 290, 3), Wheel(150, 200, -1)},
     Joined({Right(3), Left(1)}),
     72,
     47},
    {"wheel up at 120 still runs the cycle of cursor up",
     120,
     45,
     {Wheel(480, 80, 1)},
     Up(1),
     120,
     45},
};

// Each cycle of the pointer run applies the next of the case's arrow keys, so a wait after c
// cycles must show what the key run showed after its c-th key.
TEST_F(DriverTest, PointerShowsTheFramesOfTheArrowKeysThatReachTheSameValues)
{
    for (const PointerCase &c : kPointerCases) {
        SCOPED_TRACE(c.name);
        Outcome keys = RunInputs(c.t, c.h, c.keys);
        Outcome pointer = RunInputs(c.t, c.h, c.pointer);
        EXPECT_EQ(t_cur, c.t_after);
        EXPECT_EQ(h_cur, c.h_after);
        EXPECT_EQ(pointer.cycles, keys.cycles);
        ASSERT_EQ(pointer.waits.size(), c.pointer.size() + 1) << "one wait per scripted input";
        for (std::size_t i = 0; i < pointer.waits.size(); i++) {
            SCOPED_TRACE(testing::Message() << "wait " << i);
            std::size_t after_keys = std::size_t(pointer.cycles_at_wait[i]);
            ASSERT_LT(after_keys, keys.waits.size());
            const Wait &shown = pointer.waits[i];
            const Wait &expected = keys.waits[after_keys];
            EXPECT_EQ(shown.t, expected.t);
            EXPECT_EQ(shown.h, expected.h);
            EXPECT_EQ(shown.fs, expected.fs);
            EXPECT_TRUE(SameScreen(shown.screen, expected.screen));
        }
    }
}

TEST_F(DriverTest, PointerStepsArePresentedOnceWhenTheyAreDone)
{
    // Start-up wait, the wait that delivers the press, and the wait after the 18 steps.
    Outcome run = RunInputs(72, 45, {Press(511, 80)});
    EXPECT_EQ(run.cycles, 19);
    ASSERT_EQ(run.presents_at_wait.size(), 2u);
    EXPECT_EQ(run.presents_at_wait[1], run.presents_at_wait[0] + 1);
}

struct IdleCase {
    const char *name;
    Input pointer;
};

const IdleCase kIdleCases[] = {
    {"wheel over the fan-speed chart", Wheel(480, 400, 1)},
    {"wheel over the fan-speed gauge", Wheel(250, 250, -1)},
    {"wheel over the output chart", Wheel(100, 50, 1)},
    {"wheel over the help text", Wheel(40, 360, 1)},
    {"wheel outside the picture", Wheel(-5, 80, 1)},
    {"press left of the temperature plot area", Press(350, 80)},
    {"press right of the temperature plot area", Press(608, 80)},
    {"press above the temperature plot area", Press(480, 24)},
    {"press below the temperature plot area", Press(480, 131)},
    {"press above the humidity plot area", Press(480, 174)},
    {"press in the fan-speed plot area", Press(511, 380)},
    {"press on the temperature gauge", Press(50, 250)},
    {"right button in the plot area", Press(511, 80, kPointerRight)},
    {"middle button in the plot area", Press(511, 80, kPointerMiddle)},
    {"drag that never started with a press", Drag(511, 80)},
    {"release without a press", Release(511, 80)},
    {"press on the column of the current value", Press(453, 80)},
};

TEST_F(DriverTest, PointerElsewhereRunsNoCycle)
{
    for (const IdleCase &c : kIdleCases) {
        SCOPED_TRACE(c.name);
        Outcome run = RunInputs(72, 45, {c.pointer});
        EXPECT_EQ(run.cycles, 1) << "only the final key's cycle";
        EXPECT_EQ(t_cur, 72.0f);
        EXPECT_EQ(h_cur, 45.0f);
        ASSERT_EQ(run.waits.size(), 2u);
        EXPECT_TRUE(SameScreen(run.waits[1].screen, run.waits[0].screen));
    }
}

TEST_F(DriverTest, DragOfARightButtonPressMovesNothing)
{
    constexpr int kRightHeld = 1 << (kPointerRight - 1);
    Outcome run = RunInputs(72, 45, {Press(511, 80, kPointerRight), Drag(400, 80, kRightHeld)});
    EXPECT_EQ(run.cycles, 1);
    EXPECT_EQ(t_cur, 72.0f);
}

} // namespace
