// Devices found again by name: a sensor or a fan whose hwmonN folder went away is looked up the
// next period, and moved over only when the lookup finds it in another folder.
#include "kept_devices.h"

#include <cstring>

#include "fan_lock.h"
#include "log.h"

void CloseDaemonFiles(Daemon *daemon)
{
    CloseKeptFile(&daemon->temperature.file);
    CloseKeptFile(&daemon->humidity.file);
    CloseFanFiles(&daemon->fan);
}

bool FindSensorAgain(const Config &config, const SensorConfig &sensor, Quantity quantity,
                     const char *name, SensorSource *source)
{
    if (!source->file.missing || std::strcmp(source->kind, "hwmon") != 0)
        return false;
    SensorSource found;
    std::string error;
    if (!OpenHwmonSource(config.hwmon_root, sensor, quantity, &found, &error) ||
        found.path == source->path)
        return false;
    LogLine(LogLevel::kInfo, "%s sensor came back as %s", name, found.description.c_str());
    CloseKeptFile(&source->file);
    *source = found;
    return true;
}

void FindFanAgain(Daemon *daemon)
{
    FanSink &fan = daemon->fan;
    if (daemon->dry_run || std::strcmp(fan.kind, "hwmon") != 0 || !FanFilesMissing(fan))
        return;
    FanSink found;
    std::string error;
    if (!OpenHwmonPwmSink(daemon->config, &found, &error) || found.pwm_path == fan.pwm_path)
        return;
    int lock = LockFan(found.pwm_path, &error);
    if (lock < 0 ||
        (daemon->controlling && !RepathFanState(fan.state_path, found.pwm_path, &error))) {
        LogLine(LogLevel::kError, "fan came back as %s but cannot be taken there: %s",
                found.description.c_str(), error.c_str());
        UnlockFan(lock);
        return;
    }
    UnlockFan(fan.lock_fd);
    CloseFanFiles(&fan);
    fan.lock_fd = lock;
    fan.pwm_path = found.pwm_path;
    fan.enable_path = found.enable_path;
    fan.tach_path = found.tach_path;
    fan.description = found.description;
    LogLine(LogLevel::kInfo, "fan came back as %s; its saved settings now name %s",
            found.description.c_str(), found.pwm_path.c_str());
}
