// The daemon's own MQTT topics, all derived in one place from the configuration's
// topic_prefix, device_id and discovery_prefix.
#ifndef DAEMON_MQTT_TOPICS_H
#define DAEMON_MQTT_TOPICS_H

#include <cstddef>

constexpr std::size_t kMqttTopicBytes = 256;

struct MqttTopics {
    char state[kMqttTopicBytes];            // <prefix>/<device>/state
    char availability[kMqttTopicBytes];     // <prefix>/<device>/availability
    char fan_switch[kMqttTopicBytes];       // <prefix>/<device>/fan/set: ON, OFF
    char fan_percentage[kMqttTopicBytes];   // <prefix>/<device>/fan/percentage/set: 0..100
    char fan_preset[kMqttTopicBytes];       // <prefix>/<device>/fan/preset/set: auto
    bool discovery;                         // discovery_prefix is not empty
    char discovery_config[kMqttTopicBytes]; // <discovery>/device/<device>/config
    char discovery_status[kMqttTopicBytes]; // <discovery>/status: Home Assistant's birth
};

// False when a topic would not fit.
bool MakeMqttTopics(const char *topic_prefix, const char *device_id, const char *discovery_prefix,
                    MqttTopics *topics);

// The default client_id: "fuzzyfand" and 14 hex digits of a hash of the host name and the
// device_id, 23 bytes of the letters and digits that every MQTT 3.1.1 broker must accept, so
// that rooms of one name on two hosts, or two rooms on one host, never share one.
constexpr std::size_t kDefaultClientIdBytes = 24;
void DefaultClientId(const char *host_name, const char *device_id, char *out);

// Whether a device_id is usable in topics and unique_ids: 1..64 of [A-Za-z0-9_-].
bool IsValidDeviceId(const char *device_id);
// Whether a prefix can start our topics: 1..128 printable ASCII characters without the
// wildcards + and #, quotes or backslashes, and without a leading or trailing '/'.
bool IsValidTopicPrefix(const char *prefix);
// Whether a topic can be subscribed to as it is: 1..255 bytes, no control characters and no
// wildcards (spaces and UTF-8 are allowed, as zigbee2mqtt's friendly names have them).
bool IsValidInputTopic(const char *topic);

#endif
