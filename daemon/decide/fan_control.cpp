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

bool AsksToTurn(const PwmMap &map, const FanLimits &limits, int pwm, bool wants_turning)
{
    return wants_turning && (pwm >= limits.start_pwm || RpmForPwm(map, float(pwm)) > 0);
}

int OpenLoopPwm(const PwmMap &map, const FanLimits &limits, float target_rpm)
{
    return ClampPwm(PwmForRpm(map, target_rpm), limits);
}

// Counts the cycles the tach has read 0 while the pwm that drove them asked the fan to turn.
static void TrackStall(LoopState *state, const LoopInput &input)
{
    if (!input.has_tach)
        return;
    if (input.measured_rpm > 0) {
        state->zero_tach_cycles = 0;
        state->stalled = false;
    } else if (state->asked_to_turn) {
        if (++state->zero_tach_cycles >= kStallCycles)
            state->stalled = true;
    } else {
        state->zero_tach_cycles = 0;
    }
}

// Keeps what the next cycle judges its tach reading by: the pwm, whether it asked the fan to
// turn, the target it was aimed at and the reading it follows.
static void Remember(LoopState *state, const PwmMap &map, const FanLimits &limits,
                     const LoopInput &input, const LoopDecision &decision)
{
    bool wants_turning = decision.fault != Fault::kNone || input.target_rpm > 0;
    state->asked_to_turn = AsksToTurn(map, limits, decision.pwm, wants_turning);
    state->last_pwm = decision.pwm;
    state->last_target = input.target_rpm;
    state->last_rpm = input.has_tach ? input.measured_rpm : -1;
}

// Adds the error the table left to the correction, judging the reading (the answer to the
// previous pwm) against the target that pwm was aimed at, since on the cycle a target jumps the
// gap to the new one is the feed-forward's to close and not the table's error.
static void Integrate(LoopState *state, const PwmMap &map, const LoopInput &input)
{
    bool running = input.has_tach && input.measured_rpm > 0;
    if (!running || state->last_target < 0 || state->last_rpm < 0)
        return;
    double target = state->last_target;
    double error = target - input.measured_rpm;
    double pwm_per_rpm = PwmPerRpmAt(map, float(target));
    // Only a fan that has nearly reached its speed shows the table's error: while it still
    // closes the gap by itself, integrating the gap would wind up and overshoot.
    int change = std::abs(input.measured_rpm - state->last_rpm);
    bool steady = change <= kSteadyShare * target;
    // An error smaller than half a pwm step cannot be corrected; chasing it would swap between
    // two neighbouring pwm values for ever.
    bool correctable = std::fabs(error) * pwm_per_rpm > 0.5;
    if (steady && correctable)
        state->correction += float(CorrectionGain(input.period) * pwm_per_rpm * error);
}

LoopDecision DecideFanPwm(LoopState *state, const PwmMap &map, const FanLimits &limits,
                          const LoopInput &input)
{
    LoopDecision decision;
    TrackStall(state, input);
    if (input.sensor_fault || state->stalled) {
        decision.pwm = limits.max_pwm;
        decision.fault = input.sensor_fault ? Fault::kSensor : Fault::kStall;
        Remember(state, map, limits, input, decision);
        return decision;
    }
    // Without a tach nothing closes the loop: the table alone gives the pwm.
    if (!input.has_tach) {
        decision.pwm = OpenLoopPwm(map, limits, input.target_rpm);
        Remember(state, map, limits, input, decision);
        return decision;
    }
    double feed_forward = PwmForRpm(map, input.target_rpm);
    Integrate(state, map, input);
    // The correction never pushes the pwm past the limits, so it cannot wind up.
    state->correction = float(std::clamp(double(state->correction), limits.min_pwm - feed_forward,
                                         limits.max_pwm - feed_forward));
    decision.pwm = ClampPwm(feed_forward + state->correction, limits);
    if (input.measured_rpm <= 0 && input.target_rpm > 0)
        decision.pwm = std::max(decision.pwm, std::min(limits.start_pwm, limits.max_pwm));
    Remember(state, map, limits, input, decision);
    return decision;
}
