// The paths of a room, each from its name in one place.
#include "instance.h"

#include "mqtt_topics.h"

// The device id rule applies because DefaultConfig also uses the name as the MQTT device_id.
bool IsValidInstance(const std::string &instance)
{
    return IsValidDeviceId(instance.c_str());
}

std::string InstanceConfigPath(const std::string &instance)
{
    // The name goes into the path as given, so check it with IsValidInstance first.
    return "/etc/fuzzyfan/" + instance + ".toml";
}

std::string InstanceStateDir(const std::string &instance)
{
    return "/run/fuzzyfan-" + instance;
}

std::string InstanceCalibrationDir(const std::string &instance)
{
    return "/var/lib/fuzzyfan/" + instance;
}

Config DefaultConfig(const std::string &instance)
{
    Config config;
    // Without a name the defaults in config.h stand, such as /run/fuzzyfan.
    if (instance.empty())
        return config;
    config.instance = instance;
    config.state_dir = InstanceStateDir(instance);
    config.calibration_dir = InstanceCalibrationDir(instance);
    config.mqtt.device_id = instance;
    return config;
}
