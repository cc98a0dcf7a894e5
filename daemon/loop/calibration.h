// fuzzyfand --calibrate: sweeps the fan from max_pwm down to min_pwm, measures its settled speed
// at each step, stores the pwm -> rpm table and gives the fan back, also when interrupted.
#ifndef FUZZYFAND_CALIBRATION_H
#define FUZZYFAND_CALIBRATION_H

#include "config.h"

// The number of pwm steps of the sweep.
constexpr int kCalibrationPoints = 16;

// Runs the sweep of each fan in turn and returns the exit status: 0 with the table stored, 1 on a
// fault or when a signal interrupted it (the fan is restored either way).
// only_fan numbers the one fan to sweep, from 1; 0 sweeps every fan.
int RunCalibration(const Config &config, int only_fan);

#endif
