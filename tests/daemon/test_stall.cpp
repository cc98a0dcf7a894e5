// Stall detection on the simulated fan: a rotor that blocks while the daemon asks it to turn,
// below, at and above start_pwm, and a tach that always reads 0, each end at max_pwm.
#include <gtest/gtest.h>

#include "fan_plant.h"

namespace
{

constexpr int kSafePwm = 230;

TEST(Stall, AskingToTurnNeedsAWantedSpeedAndStartPwmOrATableSpeed)
{
    PwmMap map; // the fan stands below pwm 40
    map.count = 3;
    map.pwm[0] = 0, map.rpm[0] = 0;
    map.pwm[1] = 40, map.rpm[1] = 0;
    map.pwm[2] = 255, map.rpm[2] = 1500;
    struct Case {
        int pwm, start_pwm;
        bool wants_turning, asks;
    } cases[] = {
        {64, 120, true, true},   // below start_pwm, but the table turns the fan there
        {120, 120, true, true},  // exactly start_pwm
        {150, 120, true, true},  // above it
        {30, 120, true, false},  // below both: the fan is not expected to turn
        {30, 20, true, true},    // start_pwm says it turns
        {40, 0, true, true},     // the default start_pwm, min_pwm 0
        {200, 120, false, false} // a target of 0 rpm asks the fan to stand
    };
    for (const Case &c : cases) {
        FanLimits limits;
        limits.start_pwm = c.start_pwm;
        EXPECT_EQ(AsksToTurn(map, limits, c.pwm, c.wants_turning), c.asks)
            << "pwm " << c.pwm << ", start_pwm " << c.start_pwm;
    }
}

// A fan turning steadily at its target under the loop, whose rotor then blocks.
struct BlockedRotor {
    const char *name;
    int min_pwm, start_pwm;
    double target;
    int pwm_low, pwm_high; // where the loop holds the turning fan before it blocks
};

// Prints the case's name rather than its bytes, so test names stay the same from build to build.
void PrintTo(const BlockedRotor &c, std::ostream *out)
{
    *out << c.name;
}

class BlockedRotors : public ::testing::TestWithParam<BlockedRotor>
{
};

TEST_P(BlockedRotors, EndAtMaxPwmAfterThreeZeroReadingsAndResume)
{
    const BlockedRotor &c = GetParam();
    FanModel fan;
    fan.start_pwm = 100; // a fan that needs a kick from standstill
    FanLimits limits;
    limits.min_pwm = c.min_pwm;
    limits.start_pwm = c.start_pwm;
    limits.max_pwm = kSafePwm;
    PwmMap map = ExactTable(fan);
    LoopState state;
    const double period = 1;
    auto ignore = [](double, double) {};
    LoopDecision decision;
    for (int cycle = 0; cycle < 60; cycle++)
        decision = RunCycle(&state, &fan, map, limits, float(c.target), period, ignore);
    ASSERT_EQ(decision.fault, Fault::kNone);
    ASSERT_GE(decision.pwm, c.pwm_low);
    ASSERT_LE(decision.pwm, c.pwm_high);
    ASSERT_GT(TachRpm(fan), 0);

    fan.seized = true;
    int zero_readings = 0;
    for (int cycle = 0; cycle < 30 && decision.fault == Fault::kNone; cycle++) {
        zero_readings += TachRpm(fan) == 0;
        decision = RunCycle(&state, &fan, map, limits, float(c.target), period, ignore);
    }
    EXPECT_EQ(decision.fault, Fault::kStall);
    EXPECT_EQ(decision.pwm, kSafePwm);
    EXPECT_EQ(zero_readings, kStallCycles) << "max_pwm on the third period that reads 0";
    for (int cycle = 0; cycle < 10; cycle++) {
        decision = RunCycle(&state, &fan, map, limits, float(c.target), period, ignore);
        EXPECT_EQ(decision.pwm, kSafePwm) << "held while the rotor stays blocked";
    }

    fan.seized = false;
    decision = RunCycle(&state, &fan, map, limits, float(c.target), period, ignore);
    decision = RunCycle(&state, &fan, map, limits, float(c.target), period, ignore);
    EXPECT_EQ(decision.fault, Fault::kNone) << "a fan that turns again is controlled again";
    EXPECT_LT(decision.pwm, kSafePwm);
}

// The model turns at 501 rpm at pwm 64, 1041.67 rpm near pwm 144.
INSTANTIATE_TEST_SUITE_P(AroundStartPwm, BlockedRotors,
                         ::testing::Values(BlockedRotor{"BelowStartPwm", 0, 120, 501.2, 63, 65},
                                           BlockedRotor{"AtStartPwm", 120, 120, 458.33, 120, 120},
                                           BlockedRotor{"AboveStartPwm", 0, 40, 1041.67, 142, 146}),
                         [](const ::testing::TestParamInfo<BlockedRotor> &info) {
                             return info.param.name;
                         });

TEST(Stall, TachThatAlwaysReadsZeroEndsAtMaxPwm)
{
    for (int start_pwm : {0, 120, 200}) {
        FanLimits limits;
        limits.start_pwm = start_pwm;
        limits.max_pwm = kSafePwm;
        FanModel fan;
        fan.seized = true; // like a broken tach wire: the reading is 0 whatever the fan does
        PwmMap map = ExactTable(FanModel());
        LoopState state;
        LoopDecision decision;
        for (int cycle = 0; cycle < 4; cycle++)
            decision = RunCycle(&state, &fan, map, limits, 613.89f, 2, [](double, double) {});
        EXPECT_EQ(decision.fault, Fault::kStall) << "start_pwm " << start_pwm;
        EXPECT_EQ(decision.pwm, kSafePwm) << "start_pwm " << start_pwm;
    }
}

TEST(Stall, FanAskedToStandIsNoStall)
{
    FanLimits limits;
    limits.max_pwm = kSafePwm;
    FanModel fan;
    LoopState state;
    LoopDecision decision;
    for (int cycle = 0; cycle < 10; cycle++) {
        decision =
            RunCycle(&state, &fan, ExactTable(FanModel()), limits, 0, 2, [](double, double) {});
        EXPECT_EQ(decision.fault, Fault::kNone) << cycle;
    }
}

} // namespace
