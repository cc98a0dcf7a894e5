// The fan's decisions: feed-forward from the pwm -> rpm table, an integral correction from the
// tach, the start kick, stall detection and the safe speed.
#include "fan_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// A fan counts as steady when its reading moved by at most this share of the target in a cycle.
static const double kSteadyShare = 0.01;
// The correction's integral gain per second of period, and its most per cycle.
static const double kGainPerSecond = 0.3;
static const double kMaxGain = 0.5;

float RpmForPwm(const PwmMap &map, float pwm)
{
    if (map.count == 0)
        return 0;
    if (pwm <= float(map.pwm[0]))
        return map.rpm[0];
    for (int i = 0; i + 1 < map.count; i++) {
        if (pwm <= float(map.pwm[i + 1])) {
            double share = (double(pwm) - map.pwm[i]) / double(map.pwm[i + 1] - map.pwm[i]);
            return float(map.rpm[i] + share * (double(map.rpm[i + 1]) - map.rpm[i]));
        }
    }
    return map.rpm[map.count - 1];
}

float PwmForRpm(const PwmMap &map, float rpm)
{
    if (map.count == 0)
        return kPwmFull;
    for (int i = 0; i < map.count; i++) {
        if (map.rpm[i] < rpm)
            continue;
        if (i == 0)
            return float(map.pwm[0]);
        // The first point at or above rpm: interpolate inside the segment that rises to it.
        double share = (double(rpm) - map.rpm[i - 1]) / (double(map.rpm[i]) - map.rpm[i - 1]);
        return float(map.pwm[i - 1] + share * double(map.pwm[i] - map.pwm[i - 1]));
    }
    return float(map.pwm[map.count - 1]);
}

float PwmPerRpmAt(const PwmMap &map, float rpm)
{
    // The steepest segment that reaches rpm decides; a flat table end gives no slope.
    for (int i = 1; i < map.count; i++) {
        double rise = double(map.rpm[i]) - map.rpm[i - 1];
        if (map.rpm[i] >= rpm && rise > 0)
            return float(double(map.pwm[i] - map.pwm[i - 1]) / rise);
    }
    for (int i = map.count - 1; i > 0; i--) {
        double rise = double(map.rpm[i]) - map.rpm[i - 1];
        if (rise > 0)
            return float(double(map.pwm[i] - map.pwm[i - 1]) / rise);
    }
    return 0;
}

PwmMap StraightMap(const FanLimits &limits, float top_rpm)
{
    PwmMap map;
    map.count = 2;
    map.pwm[0] = limits.min_pwm;
    map.rpm[0] = 0;
    map.pwm[1] = limits.max_pwm;
    map.rpm[1] = top_rpm;
    return map;
}

float LimitRpmChange(float previous, float wanted, double max_change, double period)
{
    if (max_change <= 0)
        return wanted;
    double step = max_change * period;
    return float(std::clamp(double(wanted), previous - step, previous + step));
}

float CorrectionGain(double period)
{
    return float(std::min(kMaxGain, kGainPerSecond * period));
}

static int ClampPwm(double pwm, const FanLimits &limits)
{
    return int(std::lround(std::clamp(pwm, double(limits.min_pwm), double(limits.max_pwm))));
}

// Counts the cycles the tach has read 0 while the pwm that drove them was above start_pwm.
static void TrackStall(LoopState *state, const FanLimits &limits, const LoopInput &input)
{
    if (!input.has_tach)
        return;
    if (input.measured_rpm > 0) {
        state->zero_tach_cycles = 0;
        state->stalled = false;
    } else if (state->last_pwm > limits.start_pwm) {
        if (++state->zero_tach_cycles >= kStallCycles)
            state->stalled = true;
    } else {
        state->zero_tach_cycles = 0;
    }
}

LoopDecision DecideFanPwm(LoopState *state, const PwmMap &map, const FanLimits &limits,
                          const LoopInput &input)
{
    LoopDecision decision;
    TrackStall(state, limits, input);
    if (input.sensor_fault || state->stalled) {
        decision.pwm = limits.max_pwm;
        decision.fault = input.sensor_fault ? Fault::kSensor : Fault::kStall;
        state->last_pwm = decision.pwm;
        return decision;
    }
    double feed_forward = PwmForRpm(map, input.target_rpm);
    bool running = input.has_tach && input.measured_rpm > 0;
    double error = double(input.target_rpm) - input.measured_rpm;
    double pwm_per_rpm = PwmPerRpmAt(map, input.target_rpm);
    // Only a fan that has nearly reached its speed shows the table's error: while it still
    // closes the gap by itself, integrating the gap would wind up and overshoot.
    int change = state->last_rpm >= 0 ? std::abs(input.measured_rpm - state->last_rpm) : -1;
    bool steady = change >= 0 && change <= kSteadyShare * input.target_rpm;
    // An error smaller than half a pwm step cannot be corrected; chasing it would swap between
    // two neighbouring pwm values for ever.
    bool correctable = std::fabs(error) * pwm_per_rpm > 0.5;
    state->last_rpm = input.has_tach ? input.measured_rpm : -1;
    if (running && steady && correctable && state->last_pwm >= 0)
        state->correction += float(CorrectionGain(input.period) * pwm_per_rpm * error);
    // The correction never pushes the pwm past the limits, so it cannot wind up.
    state->correction = float(std::clamp(double(state->correction), limits.min_pwm - feed_forward,
                                         limits.max_pwm - feed_forward));
    decision.pwm = ClampPwm(feed_forward + state->correction, limits);
    if (input.has_tach && !running && input.target_rpm > 0)
        decision.pwm = std::max(decision.pwm, std::min(limits.start_pwm, limits.max_pwm));
    state->last_pwm = decision.pwm;
    return decision;
}
