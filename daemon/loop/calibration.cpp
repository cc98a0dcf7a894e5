// The calibration sweep. The fan's settings are saved first, as for the daemon, so that even
// SIGKILL in the middle leaves `fuzzyfand --restore` able to put them back.
#include "calibration.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "daemon.h"
#include "event_wait.h"
#include "log.h"
#include "sysfs_io.h"

namespace
{

// Samples are taken this far apart, whatever the period, and at most this many per step; the
// first step may have to spin the fan up from standstill. 15 steps of 3 s and 10 s at the top
// keep the sweep under a minute.
constexpr double kSampleSeconds = 0.25;
constexpr int kSamplesPerStep = 12;
constexpr int kSamplesAtFirstStep = 40;

enum class Sample { kSettled, kFault, kInterrupted };

// Holds pwm until two readings in a row agree within 0.25 % (and 2 rpm), or the samples run out.
Sample SettledRpm(Daemon *daemon, EventWait *wait, int pwm, int samples, float *rpm)
{
    char why[kWhySize];
    if (!daemon->fan.write_pwm(&daemon->fan, pwm, why)) {
        LogLine(LogLevel::kError, "cannot drive the fan: %s", why);
        return Sample::kFault;
    }
    int previous = -1;
    for (int i = 0; i < samples; i++) {
        if (WaitForWake(wait) != WakeReason::kPeriod)
            return Sample::kInterrupted;
        int reading;
        if (!daemon->fan.read_rpm(&daemon->fan, &reading, why)) {
            LogLine(LogLevel::kError, "tach failed: %s", why);
            return Sample::kFault;
        }
        *rpm = float(reading);
        if (previous >= 0 && std::abs(reading - previous) <= 2 + reading / 400)
            break;
        previous = reading;
    }
    return Sample::kSettled;
}

bool StoreMap(const std::string &path, const PwmMap &map, std::string *error)
{
    std::string dir = path.substr(0, path.rfind('/'));
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = dir + ": " + std::strerror(errno);
        return false;
    }
    std::string text = "# The fan's speed by pwm, measured by fuzzyfand --calibrate.\nmap = [";
    for (int i = 0; i < map.count; i++)
        text += (i ? ", [" : "[") + std::to_string(map.pwm[i]) + ", " +
                std::to_string(int(map.rpm[i])) + "]";
    text += "]\n";
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok =
        fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
    ok = (fd < 0 || close(fd) == 0) && ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        *error = path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
    }
    return ok;
}

// The sweep itself, from the top down so that the fan turns all the way to its lowest speed:
// the settled reading of each step, as measured.
Sample Sweep(Daemon *daemon, EventWait *wait, PwmMap *map)
{
    const FanLimits &limits = daemon->config.fan.limits;
    map->count = kCalibrationPoints;
    for (int i = kCalibrationPoints - 1; i >= 0; i--) {
        int pwm = limits.min_pwm + (limits.max_pwm - limits.min_pwm) * i / (kCalibrationPoints - 1);
        int samples = i == kCalibrationPoints - 1 ? kSamplesAtFirstStep : kSamplesPerStep;
        float rpm = 0;
        Sample sample = SettledRpm(daemon, wait, pwm, samples, &rpm);
        if (sample != Sample::kSettled)
            return sample;
        map->pwm[i] = pwm;
        map->rpm[i] = rpm;
    }
    return Sample::kSettled;
}

// The table from the sweep's readings: a reading that dips below the one of a lower pwm is
// noise, so the table never falls; false when the fan did not turn at max_pwm.
bool MakeTable(PwmMap *map)
{
    for (int i = 1; i < map->count; i++)
        map->rpm[i] = std::max(map->rpm[i], map->rpm[i - 1]);
    return map->rpm[map->count - 1] > 0;
}

// Calibrates the configuration's first fan; *interrupted says a signal stopped it.
int CalibrateFan(const Config &config, bool *interrupted)
{
    Daemon daemon;
    EventWait wait;
    std::string error;
    if (!OpenDaemon(config, true, false, &daemon, &error) ||
        !OpenEventWait(&wait, kSampleSeconds, &error)) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        return 1;
    }
    if (!daemon.fan.has_tach) {
        LogLine(LogLevel::kError, "%s:%d: fan.tach: calibration needs a tach", config.path.c_str(),
                config.fan.line);
        return 1;
    }
    if (!TakeFan(&daemon, &error)) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        ReleaseFan(&daemon);
        return 1;
    }
    LogLine(LogLevel::kInfo, "calibrating %s: %d steps from pwm %d down to %d",
            daemon.fan.description.c_str(), kCalibrationPoints, config.fan.limits.max_pwm,
            config.fan.limits.min_pwm);
    PwmMap map;
    Sample result = Sweep(&daemon, &wait, &map);
    bool restored = ReleaseFan(&daemon);
    if (result == Sample::kInterrupted) {
        *interrupted = true;
        LogLine(LogLevel::kWarning, "calibration interrupted by signal %d; no table stored",
                wait.signal);
        return 1;
    }
    if (result == Sample::kFault || !restored)
        return 1;
    if (!MakeTable(&map)) {
        LogLine(LogLevel::kError, "the fan did not turn at max_pwm %d; no table stored",
                config.fan.limits.max_pwm);
        return 1;
    }
    std::string path = CalibrationPath(config, daemon.fan);
    if (!StoreMap(path, map, &error)) {
        LogLine(LogLevel::kError, "cannot store the table: %s", error.c_str());
        return 1;
    }
    std::printf("%s: %d rpm at pwm %d, %d rpm at pwm %d; table stored in %s\n",
                daemon.fan.description.c_str(), int(map.rpm[map.count - 1]), map.pwm[map.count - 1],
                int(map.rpm[0]), map.pwm[0], path.c_str());
    return 0;
}

} // namespace

int RunCalibration(const Config &config, int only_fan)
{
    int status = 0;
    bool interrupted = false;
    for (int i = 0; i < FanCount(config) && !interrupted; i++)
        if (only_fan == 0 || only_fan == i + 1)
            status = std::max(status, CalibrateFan(ConfigOfFan(config, i), &interrupted));
    return status;
}
