// The discovery payload. Topics and names are checked when the configuration is read
// (mqtt_topics.h), and still go through JSON escaping here.
#include "ha_discovery.h"

#include <cstdio>

#include "text_buffer.h"

namespace
{

// Builds one JSON document that describes the device and its entities to Home Assistant.
// BuildDiscoveryJson opens the device and origin blocks, then appends a component for each row of
// its sensor table that applies, and the fan last. AppendComponentStart opens a component's object
// and leaves it open for its caller to finish and close. All pieces go into one TextBuffer, whose
// overflow flag is looked at once, at the end.
struct SensorEntity {
    // The component's key and the end of its unique_id fuzzyfan_<device_id>_<object_id>: no
    // object_id ends in "_" and another object_id, so no two devices can share a unique_id.
    const char *object_id;
    const char *name;
    // Goes into the value template, so it has to match a key in the JSON of the state topic.
    const char *value_key;
    const char *device_class; // null: none
    // Printed without a null check, unlike device_class and icon, so each row needs a unit.
    const char *unit;
    const char *icon; // null: the device class's
    bool needs_tach;
};

// The fields every component shares: platform, name, unique_id and availability.
void AppendComponentStart(TextBuffer *text, const char *device_id, const char *object_id,
                          const char *platform, const char *name, const MqttTopics &topics)
{
    AppendText(text, "\"%s\":{\"p\":\"%s\",\"name\":", object_id, platform);
    AppendJsonString(text, name);
    // For device_id "attic" and object_id "humidity" this gives fuzzyfan_attic_humidity.
    AppendText(text, ",\"unique_id\":\"fuzzyfan_%s_%s\",\"availability_topic\":", device_id,
               object_id);
    AppendJsonString(text, topics.availability);
    AppendText(text, ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"");
}

void AppendSensor(TextBuffer *text, const char *device_id, const SensorEntity &sensor,
                  const MqttTopics &topics)
{
    AppendComponentStart(text, device_id, sensor.object_id, "sensor", sensor.name, topics);
    AppendText(text, ",\"state_topic\":");
    AppendJsonString(text, topics.state);
    AppendText(text, ",\"value_template\":\"{{ value_json.%s }}\"", sensor.value_key);
    if (sensor.device_class)
        AppendText(text, ",\"device_class\":\"%s\"", sensor.device_class);
    if (sensor.icon)
        AppendText(text, ",\"icon\":\"%s\"", sensor.icon);
    // The closing brace carries a comma because another component always follows: the fan comes
    // after the sensors.
    AppendText(text, ",\"unit_of_measurement\":\"%s\",\"state_class\":\"measurement\"},",
               sensor.unit);
}

void AppendFan(TextBuffer *text, const char *device_id, const MqttTopics &topics)
{
    AppendComponentStart(text, device_id, "fan", "fan", "Fan", topics);
    AppendText(text, ",\"command_topic\":");
    AppendJsonString(text, topics.fan_switch);
    AppendText(text, ",\"state_topic\":");
    AppendJsonString(text, topics.state);
    // On or off is derived from the percentage, so 0 shows as OFF and 1 or more as ON.
    AppendText(text, ",\"state_value_template\":"
                     "\"{{ 'OFF' if value_json.percentage == 0 else 'ON' }}\"");
    AppendText(text, ",\"percentage_command_topic\":");
    AppendJsonString(text, topics.fan_percentage);
    AppendText(text, ",\"percentage_state_topic\":");
    AppendJsonString(text, topics.state);
    AppendText(text, ",\"percentage_value_template\":\"{{ value_json.percentage }}\"");
    AppendText(text, ",\"preset_mode_command_topic\":");
    AppendJsonString(text, topics.fan_preset);
    AppendText(text, ",\"preset_mode_state_topic\":");
    AppendJsonString(text, topics.state);
    // Home Assistant reads 'None' as no preset being active, which is how a manual override shows.
    AppendText(text, ",\"preset_mode_value_template\":"
                     "\"{{ 'auto' if value_json.mode == 'auto' else 'None' }}\"");
    // No comma after this brace: the fan must stay the last component or the JSON breaks.
    AppendText(text, ",\"preset_modes\":[\"auto\"]}");
}

} // namespace

std::size_t BuildDiscoveryJson(const MqttTopics &topics, const char *device_id, bool has_tach,
                               const char *version, char *out)
{
    // The degree sign and the F are separate literals because F is a hex digit and would otherwise
    // join the \xB0 escape.
    static const SensorEntity kSensors[] = {
        {"temperature", "Temperature", "temperature_f", "temperature",
         "\xC2\xB0"
         "F",
         nullptr, false},
        {"humidity", "Humidity", "humidity", "humidity", "%", nullptr, false},
        {"target_rpm", "Target fan speed", "target_rpm", nullptr, "rpm", "mdi:fan", false},
        {"fan_rpm", "Fan speed", "rpm", nullptr, "rpm", "mdi:fan", true},
    };
    TextBuffer text;
    StartText(&text, out, kDiscoveryJsonBytes);
    AppendText(&text, "{\"dev\":{\"ids\":[\"fuzzyfan_%s\"],\"name\":", device_id);
    char name[96];
    std::snprintf(name, sizeof name, "Fuzzy fan %s", device_id);
    AppendJsonString(&text, name);
    AppendText(&text, ",\"mf\":\"fuzzyfan\",\"mdl\":\"fuzzyfand\",\"sw\":");
    AppendJsonString(&text, version);
    AppendText(&text, "},\"o\":{\"name\":\"fuzzyfand\",\"sw\":");
    AppendJsonString(&text, version);
    AppendText(&text, "},\"cmps\":{");
    for (const SensorEntity &sensor : kSensors)
        if (has_tach || !sensor.needs_tach)
            AppendSensor(&text, device_id, sensor, topics);
    AppendFan(&text, device_id, topics);
    AppendText(&text, "}}");
    // Cut-off JSON is useless to the receiver, so an overflow is reported as length 0, on which
    // the caller skips publishing.
    return text.overflowed ? 0 : text.length;
}
