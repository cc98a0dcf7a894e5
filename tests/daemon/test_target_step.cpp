// A target step on the simulated fan: the loop holds the fan steady at one speed of the
// controller's surface, the target jumps to another, and the fan must follow without overshoot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "fan_plant.h"

namespace
{

struct StepRun {
    double overshoot = 0;       // the most the speed went past the new target, as a share of it
    double settle_seconds = -1; // after the step, when the speed entered 2 % of it for good
    int pwm_changes_late = 0;   // pwm changes in the last quarter of the minute after the step
};

// Steadies the fan on from under the loop for a minute, then steps the target to to.
StepRun StepTarget(const PwmMap &map, double from, double to, double period)
{
    FanModel fan;
    FanLimits limits;
    limits.start_pwm = 80;
    LoopState state;
    for (double t = 0; t < 60; t += period)
        RunCycle(&state, &fan, map, limits, float(from), period, [](double, double) {});
    StepRun run;
    double t = 0;
    auto watch = [&](double rpm, double into) {
        double past = to > from ? rpm - to : to - rpm;
        run.overshoot = std::max(run.overshoot, past / to);
        bool inside = std::fabs(rpm - to) <= 0.02 * to;
        if (!inside)
            run.settle_seconds = -1;
        else if (run.settle_seconds < 0)
            run.settle_seconds = t + into;
    };
    int previous_pwm = -1;
    for (; t < 60; t += period) {
        int pwm = RunCycle(&state, &fan, map, limits, float(to), period, watch).pwm;
        run.pwm_changes_late += t > 45 && pwm != previous_pwm;
        previous_pwm = pwm;
    }
    return run;
}

// The time the fan itself takes to come within 2 % of to after its pwm has stepped.
double InertiaSeconds(double from, double to)
{
    return FanModel().inertia * std::log(std::fabs(to - from) / (0.02 * to));
}

struct Step {
    double from, to;
};

// Humidity 45 % -> 80 % at 72 F, pure LOW -> pure HIGH and back, MED -> 70 F / 70 %, and down.
const Step kSteps[] = {
    {613.89, 1041.67}, {458.33, 1041.67}, {1041.67, 458.33}, {750.0, 968.75}, {968.75, 613.89},
};

TEST(TargetStep, ExactTableFollowsWithin2PercentOvershootIn3PeriodsPlusInertia)
{
    PwmMap map = ExactTable(FanModel());
    for (const Step &step : kSteps) {
        for (double period : {0.5, 1.0, 2.0}) {
            StepRun run = StepTarget(map, step.from, step.to, period);
            double bar = 3 * period + InertiaSeconds(step.from, step.to);
            std::printf("exact table, %7.2f -> %7.2f rpm, period %.1f s: overshoot %5.2f %%, "
                        "within 2 %% after %4.2f s (bar %4.2f s)\n",
                        step.from, step.to, period, 100 * run.overshoot, run.settle_seconds, bar);
            EXPECT_LE(run.overshoot, 0.02) << step.from << " -> " << step.to << ", " << period;
            EXPECT_GE(run.settle_seconds, 0) << step.from << " -> " << step.to << ", " << period;
            EXPECT_LE(run.settle_seconds, bar) << step.from << " -> " << step.to << ", " << period;
            EXPECT_LE(run.pwm_changes_late, 1) << step.from << " -> " << step.to << ", " << period;
        }
    }
}

// Without a table, the straight guess that the tach corrects: the 20 s bar of the settling tests.
TEST(TargetStep, GuessedTableSettlesWithin20Seconds)
{
    FanLimits limits;
    PwmMap guess = StraightMap(limits, 2000);
    for (const Step &step : kSteps) {
        for (double period : {0.5, 1.0, 2.0}) {
            StepRun run = StepTarget(guess, step.from, step.to, period);
            std::printf("guessed table, %7.2f -> %7.2f rpm, period %.1f s: overshoot %5.2f %%, "
                        "within 2 %% after %4.1f s\n",
                        step.from, step.to, period, 100 * run.overshoot, run.settle_seconds);
            EXPECT_GE(run.settle_seconds, 0) << step.from << " -> " << step.to << ", " << period;
            EXPECT_LE(run.settle_seconds, 20) << step.from << " -> " << step.to << ", " << period;
            EXPECT_LE(run.pwm_changes_late, 1) << step.from << " -> " << step.to << ", " << period;
        }
    }
}

} // namespace
