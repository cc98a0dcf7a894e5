// fuzzyfand --detect: lists what a hwmon root holds and prints a configuration for the
// likeliest sensor and fan.
#ifndef FUZZYFAND_DETECT_H
#define FUZZYFAND_DETECT_H

#include <string>

// Prints the listing as TOML comments and then the configuration on standard output, so that
// the whole output can be saved as the configuration. Returns 0; 1 with a line on standard
// error where root cannot be listed or holds no fitting sensor or fan, the listing still printed.
int RunDetect(const std::string &root);

#endif
