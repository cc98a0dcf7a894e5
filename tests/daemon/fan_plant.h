// The loop and the simulated fan together in simulated time, for the fan's pure tests: an exact
// table of the model, and one period of the loop with the fan turning continuously under it.
#ifndef FUZZYFAND_TEST_FAN_PLANT_H
#define FUZZYFAND_TEST_FAN_PLANT_H

#include "fan_control.h"
#include "fan_model.h"

// The model's own curve at as many points as a table holds, from pwm 0 to 255, so that the
// straight lines between them stay within 1 % of the curve at the controller's speeds.
inline PwmMap ExactTable(const FanModel &fan)
{
    PwmMap map;
    for (int i = 0; i < kMaxMapPoints; i++) {
        map.pwm[i] = (i * 255 + (kMaxMapPoints - 1) / 2) / (kMaxMapPoints - 1);
        map.rpm[i] = float(SteadyRpm(fan, map.pwm[i]));
    }
    map.count = kMaxMapPoints;
    return map;
}

// One cycle: the loop reads the tach and decides, then the fan turns for a period under that pwm
// in 100 steps, each handed to watch(rpm, seconds into the period).
template <typename Watch>
LoopDecision RunCycle(LoopState *state, FanModel *fan, const PwmMap &map, const FanLimits &limits,
                      float target, double period, Watch watch)
{
    LoopInput input;
    input.target_rpm = target;
    input.has_tach = true;
    input.measured_rpm = TachRpm(*fan);
    input.period = period;
    LoopDecision decision = DecideFanPwm(state, map, limits, input);
    for (int i = 0; i < 100; i++) {
        StepFan(fan, decision.pwm, period / 100);
        watch(fan->rpm, period * (i + 1) / 100);
    }
    return decision;
}

#endif
