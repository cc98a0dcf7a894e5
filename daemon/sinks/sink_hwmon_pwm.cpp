// The hwmon pwm fan sink: pwmN and pwmN_enable of the device found by name, and fanN_input.
// These two files and the sink's own state file are the only files the daemon writes.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

#include "fan_lock.h"
#include "fan_sink.h"
#include "hwmon_find.h"
#include "log.h"
#include "sysfs_io.h"

constexpr int kManualMode = 1;
// Chips with 6 or 7 pwm bits read a written pwm back rounded down, by up to 3.
constexpr int kPwmRounding = 3;

static bool ReadWholeNumber(const std::string &path, int *value, char *why)
{
    double number;
    if (!ReadNumberFile(path.c_str(), &number, why))
        return false;
    *value = int(std::lround(number));
    return true;
}

// Reads a number through a descriptor kept open, as every cycle does.
static bool ReadKeptWhole(const std::string &path, KeptFile *kept, int *value, char *why)
{
    double number;
    if (!ReadKeptNumber(path.c_str(), kept, &number, why))
        return false;
    *value = int(std::lround(number));
    return true;
}

bool FanFilesMissing(const FanSink &sink)
{
    return sink.enable_file.missing || sink.pwm_file.missing || sink.tach_file.missing;
}

void CloseFanFiles(FanSink *sink)
{
    CloseKeptFile(&sink->enable_file);
    CloseKeptFile(&sink->pwm_file);
    CloseKeptFile(&sink->tach_file);
    sink->enable_file.missing = sink->pwm_file.missing = sink->tach_file.missing = false;
    sink->written_pwm = -1;
}

static bool TakeControl(FanSink *sink, std::string *error)
{
    char why[kWhySize];
    SavedFan saved;
    saved.pwm_path = sink->pwm_path;
    if (!ReadWholeNumber(sink->enable_path, &saved.enable, why) ||
        !ReadWholeNumber(sink->pwm_path, &saved.pwm, why)) {
        *error = why;
        return false;
    }
    bool kept;
    if (!SaveFanState(sink->state_path, saved, &kept, error))
        return false;
    if (kept && !sink->saved_once) {
        SavedFan earlier;
        bool missing;
        LoadFanState(sink->state_path, &earlier, &missing, error);
        LogLine(LogLevel::kWarning,
                "%s: kept from a run that did not end cleanly: its enable %d and pwm %d are the "
                "fan's own settings, put back at the end",
                sink->state_path.c_str(), earlier.enable, earlier.pwm);
    }
    sink->saved_once = true;
    sink->written_pwm = -1;
    if (!WriteNumberFile(sink->enable_path.c_str(), kManualMode, why)) {
        *error = why;
        return false;
    }
    return true;
}

// Reads the mode and the pwm back: a mode or a pwm another program set is put back, the mode
// at once and the pwm by the cycle's write.
static bool KeepControl(FanSink *sink, int *lost_mode, char *why)
{
    int mode, pwm;
    *lost_mode = -1;
    sink->foreign_pwm = -1;
    if (!ReadKeptWhole(sink->enable_path, &sink->enable_file, &mode, why)) {
        // A fan whose mode cannot be read is written again, so that a write fault shows too.
        sink->written_pwm = -1;
        return false;
    }
    if (mode != kManualMode) {
        *lost_mode = mode;
        // Some drivers set a pwm of their own with the mode, so the pwm is written again too.
        sink->written_pwm = -1;
        return WriteNumberFile(sink->enable_path.c_str(), kManualMode, why);
    }
    if (sink->written_pwm < 0)
        return true;
    if (!ReadKeptWhole(sink->pwm_path, &sink->pwm_file, &pwm, why)) {
        sink->written_pwm = -1;
        return false;
    }
    // The first read after a write shows how the chip keeps that pwm; later ones must match it.
    if (sink->shown_pwm < 0 && std::abs(pwm - sink->written_pwm) <= kPwmRounding)
        sink->shown_pwm = pwm;
    if (pwm != sink->shown_pwm) {
        sink->foreign_pwm = pwm;
        sink->written_pwm = -1;
    }
    return true;
}

static bool WritePwm(FanSink *sink, int pwm, char *why)
{
    if (pwm == sink->written_pwm)
        return true;
    sink->written_pwm = -1;
    bool ok = WriteNumberFile(sink->pwm_path.c_str(), pwm, why);
    sink->pwm_file.missing = !ok && errno == ENOENT;
    if (ok)
        sink->written_pwm = pwm;
    sink->shown_pwm = -1;
    return ok;
}

static bool ReadRpm(FanSink *sink, int *rpm, char *why)
{
    return ReadKeptWhole(sink->tach_path, &sink->tach_file, rpm, why);
}

// Writes saved settings back: the pwm first, since some drivers take it only in manual mode,
// and the mode last, which decides.
static bool PutBack(const SavedFan &saved, const std::string &pwm_path,
                    const std::string &state_path, std::string *error)
{
    char why[kWhySize];
    bool pwm_ok = WriteNumberFile(pwm_path.c_str(), saved.pwm, why);
    if (!pwm_ok)
        *error = why;
    if (!WriteNumberFile((pwm_path + "_enable").c_str(), saved.enable, why)) {
        *error = why;
        return false;
    }
    if (!pwm_ok && saved.enable == kManualMode)
        return false;
    // Without its pwm put back the file stays, so that a retake keeps the first settings.
    if (pwm_ok)
        RemoveFanState(state_path);
    return true;
}

static bool Restore(FanSink *sink, bool *nothing, std::string *error)
{
    sink->written_pwm = -1;
    SavedFan saved;
    if (!LoadFanState(sink->state_path, &saved, nothing, error))
        return false;
    return PutBack(saved, sink->pwm_path, sink->state_path, error);
}

// A fan's attribute must be a plain file in the device's own folder: a link could lead a write
// anywhere.
static bool IsPlainFile(const std::string &path, std::string *error)
{
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return true;
    *error = path + (lstat(path.c_str(), &info) == 0 ? ": not a plain file; refusing to write it"
                                                     : ": no such attribute");
    return false;
}

bool RestoreFromStateFile(const std::string &state_path, const std::string &hwmon_root,
                          std::string *pwm_path, std::string *error)
{
    SavedFan saved;
    bool missing;
    if (!LoadFanState(state_path, &saved, &missing, error))
        return false;
    // Only a pwmN attribute, a plain file beside its pwmN_enable, is ever written.
    const std::string &path = saved.pwm_path;
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? "" : path.substr(slash + 1);
    bool attribute = !path.empty() && path[0] == '/' && name.size() > 3 && name.size() <= 6 &&
                     name.compare(0, 3, "pwm") == 0 &&
                     name.find_first_not_of("0123456789", 3) == std::string::npos;
    if (!attribute || !IsPlainFile(path, error) || !IsPlainFile(path + "_enable", error)) {
        if (attribute)
            return false;
        *error = state_path + ": names no pwm attribute";
        return false;
    }
    if (!IsHwmonDeviceDir(hwmon_root, path.substr(0, slash))) {
        *error = state_path + ": " + path + " is not an attribute of a device under " + hwmon_root +
                 "; refusing to write it";
        return false;
    }
    int lock = LockFan(path, error);
    if (lock < 0)
        return false;
    *pwm_path = path;
    bool ok = PutBack(saved, path, state_path, error);
    UnlockFan(lock);
    return ok;
}

bool OpenHwmonPwmSink(const Config &config, FanSink *sink, std::string *error)
{
    const FanConfig &fan = config.fan;
    HwmonDevice device;
    if (!FindHwmonDevice(config.hwmon_root, fan.hwmon, fan.device, &device, error))
        return false;
    sink->kind = SinkKind::kHwmon;
    sink->pwm_path = device.dir + "/" + fan.pwm;
    sink->label = sink->pwm_path;
    sink->enable_path = sink->pwm_path + "_enable";
    if (!IsPlainFile(sink->pwm_path, error) || !IsPlainFile(sink->enable_path, error))
        return false;
    sink->has_tach = !fan.tach.empty();
    if (sink->has_tach)
        sink->tach_path = device.dir + "/" + fan.tach + "_input";
    sink->id =
        "hwmon-" + fan.hwmon + (device.link.empty() ? "" : "-" + device.link) + "-" + fan.pwm;
    sink->state_path = StatePath(config.state_dir, sink->id);
    sink->description = fan.hwmon + " " + device.entry +
                        (device.link.empty() ? "" : " (" + device.link + ")") + " " + fan.pwm +
                        (sink->has_tach ? ", tach " + fan.tach + "_input" : ", no tach");
    sink->take_control = TakeControl;
    sink->keep_control = KeepControl;
    sink->write_pwm = WritePwm;
    sink->read_rpm = ReadRpm;
    sink->restore = Restore;
    return true;
}
