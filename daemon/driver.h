// fuzzyfand's driver of the engine: InitController opens the sensors and takes the fan over,
// GetInputs waits for the next period and reads the sensors, SetOutput drives the fan.
#ifndef FUZZYFAND_DRIVER_H
#define FUZZYFAND_DRIVER_H

#include "config.h"

enum class RunMode {
    kDaemon, // control the fan until SIGTERM or SIGINT
    kOnce,   // read the sensors, print one line, leave the fan alone
    kDryRun, // run the loop but log the pwm instead of writing it
};

// Hands the driver its configuration before the engine calls InitController; explain adds the
// rule strengths to the line of --once.
void PrepareDriver(const Config &config, RunMode mode, bool explain = false);

#endif
