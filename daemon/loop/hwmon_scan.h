// Reading what a hwmon root holds for --detect: every device's name and device link, its
// temperature and humidity inputs and its pwm outputs with mode, pwm and tach. It only reads.
#ifndef FUZZYFAND_HWMON_SCAN_H
#define FUZZYFAND_HWMON_SCAN_H

#include <string>
#include <vector>

#include "hwmon_listing.h"

// Lists the devices of root in the order of their entries; false with the reason when root
// cannot be listed. Every file is read through the bounded, non-blocking reads of regular files,
// and an attribute that is a link is listed as such and not read.
bool ScanHwmon(const std::string &root, std::vector<ListedDevice> *devices, std::string *error);

#endif
