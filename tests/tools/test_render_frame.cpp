// Tests of the headless rendering of TARVELO's screen for a key sequence.
#include <vector>

#include <gtest/gtest.h>

#include "driver_run.h"
#include "float_compare.h"
#include "gauge_check.h"
#include "render_frame.h"
#include "tarvelo_driver.h"

namespace
{

using Keys = std::vector<std::vector<int>>;

// The screen at the last wait when the driver is run key by key from its start.
Screen DrivenFrame(const Keys &keys)
{
    // Resetting first keeps the run independent of what the test did before.
    ResetDriver();
    std::vector<Wait> waits;
    StartDriver(&waits);
    for (const std::vector<int> &key : keys)
        Press(key);
    Press({'x'});
    return waits.back().screen;
}

class RenderFrameTest : public DriverTest
{
};

TEST_F(RenderFrameTest, NoKeysGiveTheFirstCycleWithFanSpeed613)
{
    Screen frame = RenderFrameForKeys({});
    EXPECT_TRUE(FloatWithinUlps(t_cur, 72.0f));
    EXPECT_TRUE(FloatWithinUlps(h_cur, 45.0f));
    // DrivenFrame runs the driver again, so t_cur and h_cur are checked before this call.
    EXPECT_TRUE(SameScreen(frame, DrivenFrame({})));
    EXPECT_TRUE(GaugeShows(frame, 210, 170, 36, 14, "613"));
}

TEST_F(RenderFrameTest, KeysAreAppliedInOrderFromTheStartValues)
{
    const Keys keys = {{0, 72}, {224, 72}, {'x'}, {0, 77}, {200}};
    // A stale temperature: the expected 75 counts from the start value 72, so the test fails if
    // this 100 survives into the run.
    t_cur = 100;
    Screen frame = RenderFrameForKeys(keys);
    EXPECT_TRUE(FloatWithinUlps(t_cur, 75.0f));
    EXPECT_TRUE(FloatWithinUlps(h_cur, 46.0f));
    EXPECT_TRUE(SameScreen(frame, DrivenFrame(keys)));
    // A second run must give the same frame, so nothing may carry over from the first.
    EXPECT_TRUE(SameScreen(RenderFrameForKeys(keys), frame));
}

TEST_F(RenderFrameTest, QuitKeyEndsTheSequenceWithoutEndingTheProcess)
{
    // The {0, 72} after q must not count: the temperature ends at 72 + 1 = 73, not 74.
    Screen frame = RenderFrameForKeys({{0, 72}, {'q'}, {0, 72}});
    EXPECT_TRUE(FloatWithinUlps(t_cur, 73.0f));
    EXPECT_TRUE(SameScreen(frame, RenderFrameForKeys({{0, 72}})));
    // With Q first no key is applied, as with an empty sequence.
    EXPECT_TRUE(SameScreen(RenderFrameForKeys({{'Q'}, {0, 72}}), RenderFrameForKeys({})));
}

} // namespace
