// Routing input messages to their quantities, with the flood limit and episodes per topic.
#include "mqtt_inputs.h"

#include <cstdio>
#include <cstring>

// Keeps the last good value of each MQTT quantity and decides what an incoming message does to it.
// After a reset, AddMqttInput ties each input to a topic slot through topic_index;
// TakeMqttInputMessage finds the slot, asks its guard and parses the payload for each input tied
// to it; ReadMqttInput judges the stored value by its age. All state is in the caller's
// MqttInputs, and every now must come from one clock.
void ResetMqttInputs(MqttInputs *inputs, double stale_after, double now)
{
    *inputs = MqttInputs{};
    inputs->stale_after = stale_after;
    inputs->started_at = now;
}

void AddMqttInput(MqttInputs *inputs, MqttQuantity quantity, const char *topic,
                  const char *json_key, PayloadUnit unit)
{
    MqttInput &input = inputs->inputs[int(quantity)];
    input = MqttInput{};
    input.used = true;
    std::snprintf(input.topic, sizeof input.topic, "%s", topic);
    std::snprintf(input.json_key, sizeof input.json_key, "%s", json_key ? json_key : "");
    input.unit = unit;
    int index = 0;
    // Two inputs on one topic share a slot: the first call adds slot 0, the second finds it, and
    // topic_count stays 1 with both topic_index values 0.
    while (index < inputs->topic_count && std::strcmp(inputs->topics[index].topic, topic) != 0)
        index++;
    if (index == inputs->topic_count) {
        MqttTopicIn &added = inputs->topics[inputs->topic_count++];
        std::snprintf(added.topic, sizeof added.topic, "%s", topic);
        ResetPayloadGuard(&added.guard);
    }
    input.topic_index = index;
}

bool TakeMqttInputMessage(MqttInputs *inputs, const char *topic, const char *payload,
                          std::size_t size, double now, MqttInputNote *note)
{
    note->log = false;
    int index = 0;
    while (index < inputs->topic_count && std::strcmp(inputs->topics[index].topic, topic) != 0)
        index++;
    if (index == inputs->topic_count)
        return false;
    MqttTopicIn &in = inputs->topics[index];
    bool log_flood = false;
    // The guard comes before parsing, so a dropped message leaves value and received_at alone and
    // the reading goes on ageing.
    if (AdmitMessage(&in.guard, now, &log_flood) == GuardOutcome::kDropped) {
        inputs->flood_drops++;
        if (log_flood) {
            note->log = true;
            std::snprintf(note->line, sizeof note->line,
                          "MQTT topic %s: more than %.0f messages a second; the rest are ignored",
                          topic, kFloodRate);
        }
        return true;
    }
    // Holds the first failure in input order, not the gravest. One input's failure does not stop
    // another on the topic from storing its value.
    PayloadVerdict worst = PayloadVerdict::kGood;
    const char *bad_key = "";
    for (MqttInput &input : inputs->inputs) {
        if (!input.used || input.topic_index != index)
            continue;
        float value;
        PayloadVerdict verdict = ParsePayload(payload, size, {input.json_key, input.unit}, &value);
        if (verdict == PayloadVerdict::kGood) {
            input.value = value;
            input.has_value = true;
            input.received_at = now;
        } else if (worst == PayloadVerdict::kGood) {
            worst = verdict;
            bad_key = input.json_key;
        }
    }
    // Counted once per message, even when both inputs fail on it.
    if (worst != PayloadVerdict::kGood)
        inputs->bad_payloads[int(worst)]++;
    // The guard is told of good messages too, not just of bad ones.
    if (NoteVerdict(&in.guard, worst, now)) {
        note->log = true;
        std::snprintf(note->line, sizeof note->line,
                      "MQTT topic %s: bad payload (%s%s%s, %zu bytes) ignored", topic,
                      PayloadVerdictName(worst), bad_key[0] ? ", key " : "", bad_key, size);
    }
    return true;
}

bool ReadMqttInput(const MqttInputs &inputs, MqttQuantity quantity, double now, float *value,
                   char *why, std::size_t why_size)
{
    const MqttInput &input = inputs.inputs[int(quantity)];
    if (!input.has_value) {
        std::snprintf(why, why_size, "MQTT topic %s: no reading yet", input.topic);
        return false;
    }
    double age = now - input.received_at;
    // An age of exactly stale_after still passes: with 600, a reading 600 s old is used and one
    // 601 s old is refused, leaving *value untouched.
    if (age > inputs.stale_after) {
        std::snprintf(why, why_size, "MQTT topic %s: no reading for %.0f s (stale_after %.0f)",
                      input.topic, age, inputs.stale_after);
        return false;
    }
    *value = input.value;
    return true;
}
