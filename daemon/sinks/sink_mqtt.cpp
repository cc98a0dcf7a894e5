// A fan driven only over MQTT: there is nothing on the hwmon side to take over, write or give
// back, so every call succeeds and the home module publishes the speed.
#include "fan_sink.h"

namespace
{

bool NoControl(FanSink *, std::string *)
{
    return true;
}

bool KeepNoControl(FanSink *, int *lost_mode, char *)
{
    *lost_mode = -1;
    return true;
}

bool WriteNoPwm(FanSink *, int, char *)
{
    return true;
}

bool ReadNoRpm(FanSink *, int *rpm, char *)
{
    *rpm = 0;
    return true;
}

bool RestoreNothing(FanSink *, bool *nothing, std::string *)
{
    *nothing = true;
    return true;
}

} // namespace

void OpenMqttOnlySink(const Config &config, FanSink *sink)
{
    const FanConfig &fan = config.fan;
    std::string topics = fan.mqtt_percentage_topic;
    if (!fan.mqtt_rpm_topic.empty())
        topics += (topics.empty() ? "" : " and ") + fan.mqtt_rpm_topic;
    sink->kind = SinkKind::kMqtt;
    sink->description = "over MQTT (" + topics + ")";
    sink->id = "mqtt-" + config.mqtt.device_id;
    sink->label = "MQTT " + topics;
    sink->has_tach = false;
    sink->take_control = NoControl;
    sink->keep_control = KeepNoControl;
    sink->write_pwm = WriteNoPwm;
    sink->read_rpm = ReadNoRpm;
    sink->restore = RestoreNothing;
}
