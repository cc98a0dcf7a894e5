// The devices' files kept open between cycles: closed when a reload replaces the daemon, and
// looked up again by name when a device came back under another hwmonN (after a resume).
#ifndef FUZZYFAND_KEPT_DEVICES_H
#define FUZZYFAND_KEPT_DEVICES_H

#include "daemon.h"

// Closes every file the daemon keeps open, before a reload replaces it.
void CloseDaemonFiles(Daemon *daemon);

// Looks a hwmon sensor whose file was found gone up again by name; true, with one line saying
// where, when it came back elsewhere and source now reads there.
bool FindSensorAgain(const Config &config, const SensorConfig &sensor, Quantity quantity,
                     const char *name, SensorSource *source);

// Looks a hwmon fan whose files were found gone up again by name; where it came back, the lock
// and the saved settings move to its new pwmN attribute, and one line says where.
void FindFanAgain(Daemon *daemon);

#endif
