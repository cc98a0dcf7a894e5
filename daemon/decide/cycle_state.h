// What the daemon knows after each cycle: the inputs, the controller's target, what was written
// to the fan and what its tach said. One plain struct, so that a status line or a publisher can
// read it without knowing where the values came from.
#ifndef FUZZYFAND_CYCLE_STATE_H
#define FUZZYFAND_CYCLE_STATE_H

// Why the fan runs at its safe speed instead of following the controller.
enum class Fault { kNone, kSensor, kStall };

struct CycleState {
    double time = 0;             // monotonic seconds at the start of the cycle
    float temperature_f = 0;     // the engine's temperature input, degrees Fahrenheit
    float humidity_percent = 0;  // the engine's humidity input, percent
    bool temperature_ok = false; // false while the temperature source fails
    bool humidity_ok = false;    // false while the humidity source fails
    float controller_rpm = 0;    // the engine's output of this cycle
    float target_rpm = 0;        // the speed the fan is led to, after max_rpm_change
    int pwm = -1;          // the pwm written (or, in a dry run, that would be); -1 before the first
    bool has_tach = false; // the fan reports its speed
    bool tach_ok = true;   // false while the tach cannot be read
    int measured_rpm = 0;  // the tach's reading of this cycle, where there is one
    Fault fault = Fault::kNone; // why the fan runs at max_pwm, if it does
    bool stalled = false;       // a stall episode is going on, whatever fault holds the fan
};

#endif
