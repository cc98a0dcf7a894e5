// The fan's decisions as pure functions over plain values: the pwm for a target speed, the
// closed loop's correction, the start kick, stall detection and the safe speed on a fault.
// Nothing here reads or writes a file, so every rule is tested on its own.
#ifndef FUZZYFAND_FAN_CONTROL_H
#define FUZZYFAND_FAN_CONTROL_H

#include "cycle_state.h"

constexpr int kPwmFull = 255;
constexpr int kMaxMapPoints = 32;

// A pwm -> rpm table, pwm strictly increasing and rpm non-decreasing; the rpm between two
// points is interpolated linearly.
struct PwmMap {
    int count = 0;
    int pwm[kMaxMapPoints] = {};
    float rpm[kMaxMapPoints] = {};
};

// The fan's limits: pwm never goes below min_pwm or above max_pwm (the safe speed), and a fan
// at standstill gets at least start_pwm.
struct FanLimits {
    int min_pwm = 0;
    int max_pwm = kPwmFull;
    int start_pwm = 0;
};

// Tach readings of 0 for this many cycles while the daemon asks the fan to turn mean a stall.
constexpr int kStallCycles = 3;

// What the loop carries from one cycle to the next.
struct LoopState {
    float correction = 0;       // pwm added to the table's feed-forward, learnt from the tach
    int zero_tach_cycles = 0;   // consecutive cycles with tach 0 while the fan was asked to turn
    bool stalled = false;       // a stall episode is going on
    bool asked_to_turn = false; // the previous cycle's pwm asked the fan to turn
    float last_target = -1;     // the target the previous cycle's pwm was aimed at, -1 before
    float led_rpm = 0;          // the target after the rate limit, of the previous cycle
    bool has_led_rpm = false;   // led_rpm holds a value
    int last_pwm = -1;          // the pwm of the previous cycle, -1 before the first
    int last_rpm = -1;          // the tach's reading of the previous cycle, -1 before the first
};

// One cycle's facts for the loop.
struct LoopInput {
    float target_rpm = 0; // the speed the fan is led to this cycle
    bool sensor_fault = false;
    bool has_tach = false;
    int measured_rpm = 0;
    double period = 2.0; // seconds since the previous cycle
};

struct LoopDecision {
    int pwm = kPwmFull;
    Fault fault = Fault::kNone;
};

// The rpm the table gives for a pwm; below the first point the first rpm, above the last the last.
float RpmForPwm(const PwmMap &map, float pwm);

// Feed-forward: the smallest pwm whose interpolated rpm reaches rpm, held to the table's ends.
float PwmForRpm(const PwmMap &map, float rpm);

// The table's pwm per rpm around rpm (the inverse slope), used to turn an rpm error into pwm.
float PwmPerRpmAt(const PwmMap &map, float rpm);

// A straight table from (min_pwm, 0) to (max_pwm, top_rpm), for a fan with a tach that has
// neither a map nor a calibration yet; the loop's correction makes up for its error.
PwmMap StraightMap(const FanLimits &limits, float top_rpm);

// The target moved towards wanted by at most max_change rpm per second over period seconds;
// max_change <= 0 means no limit.
float LimitRpmChange(float previous, float wanted, double max_change, double period);

// The share of the rpm error added to the correction per cycle: the loop's integral gain,
// kept low enough that a fan with a second or two of inertia does not overshoot.
float CorrectionGain(double period);

// Whether driving the fan at pwm asks it to turn: the daemon wants it turning (a target above
// 0, or a fault's safe speed) and pwm is at least start_pwm or has a table rpm above 0.
bool AsksToTurn(const PwmMap &map, const FanLimits &limits, int pwm, bool wants_turning);

// The open-loop pwm for a target: the table's pwm for it, held to min_pwm..max_pwm.
int OpenLoopPwm(const PwmMap &map, const FanLimits &limits, float target_rpm);

// The pwm for one cycle. A sensor fault or a stall gives max_pwm. Without a tach the table alone
// gives the pwm; with one, the correction is integrated from the measured speed against the
// target the previous pwm was aimed at, and a fan at standstill gets start_pwm first.
LoopDecision DecideFanPwm(LoopState *state, const PwmMap &map, const FanLimits &limits,
                          const LoopInput &input);

#endif
