// Devices found again by name: a sensor or a fan whose hwmonN folder went away is looked up the
// next period, and moved over only when the lookup finds it in another folder.
#include "kept_devices.h"

#include <cstring>
#include <sys/stat.h>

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
    if (!source->file.missing || source->kind != SourceKind::kHwmon)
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

// Whether the descriptor fd is open on the file at path.
static bool SameFile(int fd, const std::string &path)
{
    struct stat open_file, named;
    return fd >= 0 && fstat(fd, &open_file) == 0 && stat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

void FindFanAgain(Daemon *daemon)
{
    FanSink &fan = daemon->fan;
    if (daemon->dry_run || fan.kind != SinkKind::kHwmon || !FanFilesMissing(fan))
        return;
    FanSink found;
    std::string error;
    if (!OpenHwmonPwmSink(daemon->config, &found, &error))
        return;
    // A folder only renamed keeps its files, and with them the lock already held; a device that
    // came back under its old number has new files, which the lock must move to.
    bool same = SameFile(fan.lock_fd, found.pwm_path);
    if (same && found.pwm_path == fan.pwm_path)
        return;
    int lock = same ? fan.lock_fd : LockFan(found.pwm_path, &error);
    if (lock < 0 ||
        (daemon->controlling && !RepathFanState(fan.state_path, found.pwm_path, &error))) {
        static std::string last_refusal;
        if (error != last_refusal)
            LogLine(LogLevel::kError, "fan came back as %s but cannot be taken there: %s",
                    found.description.c_str(), error.c_str());
        last_refusal = error;
        if (!same)
            UnlockFan(lock);
        return;
    }
    if (!same)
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
