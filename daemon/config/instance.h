// A room of the house: fuzzyfand@NAME.service runs fuzzyfand --instance NAME, whose defaults
// keep each room's configuration, state and MQTT device apart from every other room's.
#ifndef FUZZYFAND_INSTANCE_H
#define FUZZYFAND_INSTANCE_H

#include <string>

#include "config.h"

// Whether a room's name is usable in paths and as an MQTT device_id: 1..64 of [A-Za-z0-9_-].
bool IsValidInstance(const std::string &instance);

// The room's configuration file, /etc/fuzzyfan/NAME.toml.
std::string InstanceConfigPath(const std::string &instance);

// Where the room's fan settings are saved, /run/fuzzyfan-NAME: beside /run/fuzzyfan, not in
// it, as systemd removes that folder with all it holds when fuzzyfand.service stops.
std::string InstanceStateDir(const std::string &instance);

// Where the room's calibration tables are stored, /var/lib/fuzzyfan/NAME.
std::string InstanceCalibrationDir(const std::string &instance);

// The defaults under the file's keys: those of fuzzyfand.service where instance is empty, else
// the room's own state_dir, calibration_dir and MQTT device_id (its name).
Config DefaultConfig(const std::string &instance);

#endif
