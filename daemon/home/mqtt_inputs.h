// The daemon's MQTT inputs: a temperature and a humidity, each on a topic of its own or both
// on one (zigbee2mqtt). Each message passes its topic's flood limit and is parsed for every
// input on that topic; a good value is kept with the time it came, and an input whose last
// good value is older than stale_after (or that has none yet) counts as a failed sensor.
#ifndef DAEMON_MQTT_INPUTS_H
#define DAEMON_MQTT_INPUTS_H

#include <cstddef>
#include <cstdint>

#include "mqtt_payload.h"
#include "mqtt_topics.h"
#include "payload_guard.h"

enum class MqttQuantity { kTemperature, kHumidity };
constexpr int kMqttQuantities = 2;

struct MqttInput {
    bool used;
    char topic[kMqttTopicBytes];
    char json_key[128];
    PayloadUnit unit;
    int topic_index;
    bool has_value;
    float value; // degrees F or percent
    double received_at;
};

struct MqttTopicIn {
    char topic[kMqttTopicBytes];
    PayloadGuard guard;
};

struct MqttInputs {
    MqttInput inputs[kMqttQuantities];
    MqttTopicIn topics[kMqttQuantities];
    int topic_count;
    double stale_after;
    double started_at;
    std::uint64_t bad_payloads[kPayloadVerdicts];
    std::uint64_t flood_drops;
};

void ResetMqttInputs(MqttInputs *inputs, double stale_after, double now);

// Adds an input; a topic that another input already uses is shared, with one flood limit.
void AddMqttInput(MqttInputs *inputs, MqttQuantity quantity, const char *topic,
                  const char *json_key, PayloadUnit unit);

// A line the daemon is to log about a topic: a flood, or a bad payload and why.
struct MqttInputNote {
    bool log;
    char line[kMqttTopicBytes + 128];
};

// Takes one message; returns false when the topic is none of the inputs'.
bool TakeMqttInputMessage(MqttInputs *inputs, const char *topic, const char *payload,
                          std::size_t size, double now, MqttInputNote *note);

// react = "input": whether a value differs from the one the last cycle read by more than the
// dead band, so that a cycle is due now; one the cycle has not read yet always is.
inline bool BeyondDeadBand(bool cycle_has_value, float cycle_value, float value, double dead_band)
{
    double change = double(value) - double(cycle_value);
    return !cycle_has_value || change > dead_band || -change > dead_band;
}

// The input's value for the cycle at now; false with the reason when it has none yet or the
// last one is older than stale_after.
bool ReadMqttInput(const MqttInputs &inputs, MqttQuantity quantity, double now, float *value,
                   char *why, std::size_t why_size);

#endif
