// Home Assistant's MQTT discovery in the device form (Home Assistant 2024.11 and later): one
// retained message on <discovery_prefix>/device/<device_id>/config with the device block
// "dev", the origin "o" and the components "cmps": sensors for the temperature (degrees F),
// the humidity, the target rpm and, with a tach, the measured rpm, and a fan entity whose
// percentage follows the target, with the preset "auto" and the manual override by percentage
// or off. Every component carries its unique_id and the availability topic.
#ifndef DAEMON_HA_DISCOVERY_H
#define DAEMON_HA_DISCOVERY_H

#include <cstddef>

#include "mqtt_topics.h"

constexpr std::size_t kDiscoveryJsonBytes = 8192;

// Writes the payload into out (kDiscoveryJsonBytes); returns its length, or 0 when it did not
// fit. version is the program's version for the device and origin blocks.
std::size_t BuildDiscoveryJson(const MqttTopics &topics, const char *device_id, bool has_tach,
                               const char *version, char *out);

#endif
