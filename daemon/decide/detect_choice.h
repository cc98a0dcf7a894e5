// The likeliest room sensor and fan of a hwmon listing, for the configuration --detect prints.
#ifndef FUZZYFAND_DETECT_CHOICE_H
#define FUZZYFAND_DETECT_CHOICE_H

#include <vector>

#include "hwmon_listing.h"

// Indexes into the listing; -1 where nothing fits.
struct DetectChoice {
    int sensor = -1;      // the device
    int temperature = -1; // into its temperatures
    int humidity = -1;    // into its humidities
    int fan = -1;         // the device
    int pwm = -1;         // into its pwms
};

// The rule, in listing order: the sensor is the first device with both a temperature and a
// humidity input reading within the daemon's range, its first such of each; the fan is the
// first pwm output whose pwmN and pwmN_enable read with a tach that reads, else the first
// without one. Only devices that the configuration can name count: a readable name of
// printable ASCII without '/', '"' or '\', which no other device shares with the same device
// link.
DetectChoice ChooseDevices(const std::vector<ListedDevice> &devices);

// What a pwmN_enable value means in the hwmon ABI: 0 full speed, 1 manual, 2 and above
// automatic.
const char *PwmModeName(int mode);

// Whether the pwm output has a tach that reads, which the configuration then names.
bool HasWorkingTach(const ListedPwm &pwm);

#endif
