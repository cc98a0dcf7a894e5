// An MQTT input as a sensor source: its reads are the home module's, which keeps the latest good
// value of the topic and says when it is stale.
#include "sensor_source.h"

bool OpenMqttSource(const SensorConfig &config, Quantity quantity, SourceRead read,
                    SensorSource *source)
{
    source->kind = SourceKind::kMqtt;
    source->path = config.mqtt_topic;
    source->description = "MQTT topic " + config.mqtt_topic +
                          (config.json_key.empty() ? "" : " key " + config.json_key);
    // The link hands temperatures on in degrees Fahrenheit; the unit also tells the quantity.
    source->unit = quantity == Quantity::kTemperature ? Unit::kFahrenheit : Unit::kPercent;
    source->read = read;
    return true;
}
