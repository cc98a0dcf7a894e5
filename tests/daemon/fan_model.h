// A simulated fan: its speed follows a non-linear function of pwm with inertia, it starts from
// standstill only above a start threshold and keeps turning down to a lower stop threshold.
// Shared by the simulator program and the loop's unit tests.
#ifndef FUZZYFAND_TEST_FAN_MODEL_H
#define FUZZYFAND_TEST_FAN_MODEL_H

#include <cmath>

struct FanModel {
    double max_rpm = 1500; // at pwm 255
    int start_pwm = 70;    // a standing fan starts at this pwm or above
    int stop_pwm = 40;     // a turning fan stops below this pwm
    double inertia = 0.5;  // seconds: time constant of the speed's approach
    bool seized = false;   // a fan that does not turn whatever its pwm
    double rpm = 0;
    bool turning = false;
};

// The speed the fan settles at for a pwm while it turns: a square-root curve above stop_pwm.
inline double SteadyRpm(const FanModel &fan, int pwm)
{
    if (pwm < fan.stop_pwm)
        return 0;
    return fan.max_rpm * std::sqrt(double(pwm - fan.stop_pwm) / double(255 - fan.stop_pwm));
}

// Advances the fan by seconds under pwm.
inline void StepFan(FanModel *fan, int pwm, double seconds)
{
    if (fan->seized || pwm < fan->stop_pwm)
        fan->turning = false;
    else if (pwm >= fan->start_pwm)
        fan->turning = true;
    double goal = fan->turning ? SteadyRpm(*fan, pwm) : 0;
    fan->rpm += (goal - fan->rpm) * (1 - std::exp(-seconds / fan->inertia));
    if (!fan->turning && fan->rpm < 1)
        fan->rpm = 0;
}

// What the tach reports: whole rpm.
inline int TachRpm(const FanModel &fan)
{
    return int(std::lround(fan.rpm));
}

#endif
