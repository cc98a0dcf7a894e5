// The daemon's side of the home module: it loads fuzzyfand-home.so where the configuration
// asks for MQTT or /metrics, and hands each call on; without the module every call is a safe
// no-op, and an MQTT input reads as a failed sensor.
#include "home_side.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

#include "fuzzy_engine.h"
#include "home_module.h"
#include "log.h"
#include "sysfs_io.h"

#ifndef FUZZYFAND_HOME_MODULE_PATH
#define FUZZYFAND_HOME_MODULE_PATH "/usr/libexec/fuzzyfan/fuzzyfand-home.so"
#endif

namespace
{

constexpr const char *kModuleName = "fuzzyfand-home.so";
const HomeModule *module;

// The module beside the program (a build tree), else where it is installed; never a path
// that the configuration or the environment could name.
bool LoadModule(std::string *error)
{
    if (module)
        return true;
    std::string candidates[2];
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string program(self, std::size_t(length));
        candidates[0] = program.substr(0, program.rfind('/') + 1) + kModuleName;
    }
    candidates[1] = FUZZYFAND_HOME_MODULE_PATH;
    std::string reasons;
    for (const std::string &path : candidates) {
        if (path.empty() || access(path.c_str(), R_OK) != 0)
            continue;
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            reasons = dlerror();
            continue;
        }
        auto entry = reinterpret_cast<HomeModuleEntry>(dlsym(handle, "FuzzyfandHomeModule"));
        const HomeModule *found = entry ? entry() : nullptr;
        if (found && found->version == kHomeModuleVersion) {
            module = found;
            return true;
        }
        reasons = path + ": not a home module of this version of fuzzyfand";
        dlclose(handle);
    }
    *error = "MQTT and metrics need " + std::string(FUZZYFAND_HOME_MODULE_PATH) +
             (reasons.empty() ? ", which is not installed" : ": " + reasons);
    return false;
}

} // namespace

bool ReadFromHome(const SensorSource &source, double *raw, char *why)
{
    if (module)
        return module->read_input(source, raw, why);
    std::snprintf(why, kWhySize, "MQTT topic %s: the MQTT link is not running",
                  source.path.c_str());
    return false;
}

bool StartHome(const Config &config, bool fan_has_pwm, bool fan_has_tach, std::string *error)
{
    if (!config.mqtt.enabled && config.metrics_listen.empty()) {
        StopHome();
        return true;
    }
    return LoadModule(error) && module->start(config, fan_has_pwm, fan_has_tach, error);
}

void StopHome()
{
    if (module)
        module->stop();
}

int HomeInputChangedFd()
{
    return module ? module->input_changed_fd() : -1;
}

float HomeTargetRpm(float controller_rpm, double now)
{
    return module ? module->target_rpm(controller_rpm, now) : controller_rpm;
}

void PublishCycle(const CycleState &state)
{
    if (!module)
        return;
    // The strengths of the cycle that drove the fan; none while a fault holds it at full speed.
    CycleExplanation rules;
    bool explained = state.fault == Fault::kNone;
    if (explained)
        ExplainControlCycle(state.temperature_f, state.humidity_percent, &rules);
    module->publish_cycle(state, explained ? &rules : nullptr);
}

bool WaitForMqttReadings(const Config &config, const SensorSource &temperature,
                         const SensorSource &humidity, double seconds, std::string *error)
{
    if (config.temperature.kind != SourceKind::kMqtt && config.humidity.kind != SourceKind::kMqtt)
        return true;
    Config listening = config;
    listening.mqtt.listen_only = true;
    listening.metrics_listen.clear();
    listening.fan.mqtt_percentage_topic.clear();
    listening.fan.mqtt_rpm_topic.clear();
    if (!StartHome(listening, false, false, error))
        return false;
    double raw;
    char why[kWhySize];
    for (int waited = 0; waited < int(seconds * 20); waited++) {
        if (temperature.read(temperature, &raw, why) && humidity.read(humidity, &raw, why))
            break;
        usleep(50000);
    }
    return true;
}

int RemoveDiscovery(const Config &config)
{
    if (!config.mqtt.enabled || config.mqtt.discovery_prefix.empty()) {
        LogLine(LogLevel::kError,
                "%s: no [mqtt] section with a discovery_prefix: nothing to remove",
                config.path.c_str());
        return 2;
    }
    std::string error;
    if (!LoadModule(&error)) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        return 1;
    }
    return module->remove_discovery(config);
}
