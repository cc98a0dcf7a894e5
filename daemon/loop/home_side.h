// The daemon's side towards the home, joined to its loop: MQTT inputs read from the values the
// MQTT link keeps, the manual override of Home Assistant's fan entity, the retained state, the
// MQTT fan's outputs, discovery, and /metrics. The link runs on a thread of its own, so the
// control loop only takes a lock for a moment and never waits on the network.
#ifndef FUZZYFAND_HOME_SIDE_H
#define FUZZYFAND_HOME_SIDE_H

#include <string>

#include "config.h"
#include "cycle_state.h"
#include "sensor_source.h"

// An MQTT input's read (OpenMqttSource): the latest good value the module keeps, or a fault
// when it is stale or the module is not running.
bool ReadFromHome(const SensorSource &source, double *raw, char *why);

// Reads the password file and starts the MQTT link and the /metrics server where configured.
// False with the reason when the password file is refused or the address cannot be bound.
bool StartHome(const Config &config, bool fan_has_pwm, bool fan_has_tach, std::string *error);

// Publishes full speed to the MQTT fan and "offline", disconnects and stops /metrics.
void StopHome();

// The speed the fan is led to: the manual override's while one holds, else the controller's.
float HomeTargetRpm(float controller_rpm, double now);

// After every cycle: the state when it changed, the MQTT fan's outputs, the metrics.
void PublishCycle(const CycleState &state);

// --once: where an input is an MQTT topic, listens (publishing nothing, under a random client
// id of its own) until every input has a reading or seconds have passed.
bool WaitForMqttReadings(const Config &config, const SensorSource &temperature,
                         const SensorSource &humidity, double seconds, std::string *error);

// react = "input": a descriptor that becomes readable when an MQTT input changed beyond the
// dead band (the same one for the life of the process), or -1 without the home module.
int HomeInputChangedFd();

// --remove-discovery: publishes the empty retained discovery payload; the exit status.
int RemoveDiscovery(const Config &config);

#endif
