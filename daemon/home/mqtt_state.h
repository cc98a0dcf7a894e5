// The retained JSON object on <topic_prefix>/<device_id>/state:
// {"temperature_f":72.00,"humidity":45.00,"target_rpm":613.89,"percentage":36,"pwm":96,
//  "rpm":612.00,"mode":"auto","fault":null,"strengths":{"low":0.4500,"med":0.3000,
//  "high":0.1000},"rules":[0.0000,0.3000,...]}; a value that does not exist is null, pwm and
// rpm are left out where the fan has none, and the rule strengths while a fault holds; the
// daemon's "instance" id closes it.
#ifndef DAEMON_MQTT_STATE_H
#define DAEMON_MQTT_STATE_H

#include <cstddef>

#include "daemon_report.h"

constexpr std::size_t kStateJsonBytes = 512;

// Writes the state's JSON text into out (kStateJsonBytes); returns its length, or 0 when it
// did not fit. Values have two decimals, as QUENDIS prints them, so a reading that changes
// less than that does not change the text.
std::size_t BuildStateJson(const DaemonReport &report, bool fan_has_pwm, bool fan_has_tach,
                           char *out);

// The instance id of a state payload into out; false when it has none or it does not fit.
bool StateInstance(const char *payload, std::size_t size, char *out, std::size_t out_size);

#endif
