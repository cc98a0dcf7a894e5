// The daemon's cycle around the engine: sensors in, fan out, and one log line per fault episode.
#include "daemon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fan_lock.h"
#include "home_side.h"
#include "kept_devices.h"
#include "log.h"
#include "sysfs_io.h"
#include "units.h"

// A fan with a tach but no table starts from a straight line up to this speed at max_pwm.
constexpr float kGuessedTopRpm = 2000;
// Another program taking the fan's mode back is logged again only after this many seconds.
constexpr double kControlLogInterval = 60;
// The engine's inputs until a sensor has given its first good reading.
constexpr float kNeutralTemperature = 72;
constexpr float kNeutralHumidity = 45;

void LogConfigWarnings(const Config &config)
{
    for (const std::string &warning : config.warnings)
        LogLine(LogLevel::kWarning, "%s", warning.c_str());
}

std::string CalibrationPath(const Config &config, const FanSink &fan)
{
    std::string path = StatePath(config.calibration_dir, fan.id);
    return path.substr(0, path.size() - std::strlen(".state")) + ".map";
}

static bool OpenSource(const Config &config, const SensorConfig &sensor, Quantity quantity,
                       SensorSource *source, std::string *error)
{
    const char *name = quantity == Quantity::kTemperature ? "temperature" : "humidity";
    bool ok = sensor.kind == SourceKind::kMqtt
                  ? OpenMqttSource(sensor, quantity, ReadFromHome, source)
              : sensor.kind == SourceKind::kFile
                  ? OpenFileSource(sensor, quantity, source, error)
                  : OpenHwmonSource(config.hwmon_root, sensor, quantity, source, error);
    if (!ok)
        *error = std::string(name) + ": " + *error;
    return ok;
}

// The feed-forward table: a calibration where the fan has a tach, else the map, else a guess.
static void PickMap(Daemon *daemon)
{
    const FanConfig &fan = daemon->config.fan;
    if (daemon->fan.has_tach) {
        std::string path = CalibrationPath(daemon->config, daemon->fan), error;
        bool missing;
        if (LoadMapFile(path, &daemon->map, &missing, &error)) {
            daemon->map_origin = "calibration " + path;
            return;
        }
        if (!missing)
            LogLine(LogLevel::kWarning, "ignoring the calibration: %s", error.c_str());
    }
    if (fan.map.count > 0) {
        daemon->map = fan.map;
        daemon->map_origin = "map of " + daemon->config.path;
        return;
    }
    daemon->map = StraightMap(fan.limits, kGuessedTopRpm);
    daemon->map_origin =
        "no table yet (fuzzyfand --calibrate measures one), the tach corrects a guess";
}

// Opens the daemon's fan, its sink and its table; where says which fan in a message.
static bool OpenFan(Daemon *daemon, const char *where, std::string *error)
{
    const Config &config = daemon->config;
    if (!config.fan.has_hwmon()) {
        OpenMqttOnlySink(config, &daemon->fan);
    } else if (!OpenHwmonPwmSink(config, &daemon->fan, error)) {
        *error = where + *error;
        return false;
    }
    PickMap(daemon);
    if (!config.fan.has_hwmon())
        daemon->map_origin = "none, the fan takes its speed over MQTT";
    daemon->state.has_tach = daemon->fan.has_tach;
    return true;
}

bool OpenDaemon(const Config &config, bool with_fan, bool dry_run, Daemon *daemon,
                std::string *error)
{
    daemon->config = config;
    daemon->dry_run = dry_run;
    if (!OpenSource(config, config.temperature, Quantity::kTemperature, &daemon->temperature,
                    error) ||
        !OpenSource(config, config.humidity, Quantity::kHumidity, &daemon->humidity, error))
        return false;
    daemon->has_fan = with_fan;
    return !with_fan || OpenFan(daemon, "fan: ", error);
}

bool OpenDaemons(const Config &config, bool dry_run, std::vector<Daemon> *daemons,
                 std::string *error)
{
    daemons->assign(std::size_t(FanCount(config)), Daemon());
    if (!OpenDaemon(ConfigOfFan(config, 0), true, dry_run, &daemons->front(), error))
        return false;
    for (std::size_t i = 1; i < daemons->size(); i++) {
        Daemon &daemon = (*daemons)[i];
        daemon.config = ConfigOfFan(config, int(i));
        daemon.dry_run = dry_run;
        daemon.has_fan = true;
        std::string where = "fan at line " + std::to_string(daemon.config.fan.line) + ": ";
        if (!OpenFan(&daemon, where.c_str(), error))
            return false;
        // Two names can lead to one device: the attribute found is what must differ.
        for (std::size_t j = 0; j < i; j++)
            if ((*daemons)[j].fan.pwm_path == daemon.fan.pwm_path) {
                *error = where + daemon.fan.pwm_path + " is driven by the fan at line " +
                         std::to_string((*daemons)[j].config.fan.line) + " already";
                return false;
            }
    }
    if (daemons->size() > 1)
        for (Daemon &daemon : *daemons)
            daemon.name = daemon.fan.label + ": ";
    return true;
}

void ShareInputs(const Daemon &first, Daemon *other)
{
    const CycleState &from = first.state;
    CycleState &to = other->state;
    to.time = from.time;
    to.temperature_f = from.temperature_f;
    to.temperature_ok = from.temperature_ok;
    to.humidity_percent = from.humidity_percent;
    to.humidity_ok = from.humidity_ok;
}

bool TakeFan(Daemon *daemon, std::string *error)
{
    if (daemon->dry_run)
        return true;
    // The lock comes first: a fan another process drives is not touched at all.
    FanSink &fan = daemon->fan;
    bool locked_now = fan.lock_fd < 0 && fan.kind == SinkKind::kHwmon;
    if (locked_now && (fan.lock_fd = LockFan(fan.pwm_path, error)) < 0)
        return false;
    if (!fan.take_control(&fan, error)) {
        // A fan that was not taken is not held either, so that a later try can lock it again.
        if (locked_now) {
            UnlockFan(fan.lock_fd);
            fan.lock_fd = -1;
        }
        return false;
    }
    daemon->controlling = true;
    return true;
}

std::string DescribeDaemon(const Daemon &daemon)
{
    std::string text = "temperature from " + daemon.temperature.description + ", humidity from " +
                       daemon.humidity.description;
    if (daemon.has_fan)
        text += ", fan " + daemon.fan.description + ", table: " + daemon.map_origin;
    const Config &config = daemon.config;
    if (!config.metrics_listen.empty())
        text += ", metrics on http://" + config.metrics_listen + "/metrics" +
                (config.metrics_token_file.empty() ? "" : " (bearer token)");
    return text;
}

std::string DescribeDaemons(const std::vector<Daemon> &daemons)
{
    std::string text = DescribeDaemon(daemons.front());
    for (std::size_t i = 1; i < daemons.size(); i++)
        text += "; fan " + daemons[i].fan.description + ", table: " + daemons[i].map_origin;
    return text;
}

// Reads one sensor; logs when a fault episode starts, with what it does to the fan (nothing
// without one, as in --once), and when it ends.
static bool ReadSensor(const SensorSource &source, const char *name, bool has_fan, bool *failing,
                       float *value)
{
    double raw;
    char why[kWhySize];
    bool ok = source.read(source, &raw, why);
    if (ok && !InPhysicalRange(raw, source.unit)) {
        std::snprintf(why, sizeof why, "%s: %g is outside the physical range", source.path.c_str(),
                      raw);
        ok = false;
    }
    if (!ok) {
        if (!*failing)
            LogLine(LogLevel::kError, "%s sensor failed: %s; %s", name, why,
                    has_fan ? "fan to max_pwm" : "the fan was not touched");
        *failing = true;
        return false;
    }
    *value = EngineValue(raw, source.unit);
    if (*failing)
        LogLine(LogLevel::kInfo, "%s sensor reads again (%.2f); control resumes", name,
                double(*value));
    *failing = false;
    return true;
}

void ReadInputs(Daemon *daemon, double now, float *temperature_f, float *humidity_percent)
{
    CycleState &state = daemon->state;
    state.time = now;
    if (!state.temperature_ok && !daemon->episodes.temperature)
        state.temperature_f = kNeutralTemperature;
    if (!state.humidity_ok && !daemon->episodes.humidity)
        state.humidity_percent = kNeutralHumidity;
    const Config &config = daemon->config;
    FindSensorAgain(config, config.temperature, Quantity::kTemperature, "temperature",
                    &daemon->temperature);
    FindSensorAgain(config, config.humidity, Quantity::kHumidity, "humidity", &daemon->humidity);
    state.temperature_ok = ReadSensor(daemon->temperature, "temperature", daemon->has_fan,
                                      &daemon->episodes.temperature, &state.temperature_f);
    state.humidity_ok = ReadSensor(daemon->humidity, "humidity", daemon->has_fan,
                                   &daemon->episodes.humidity, &state.humidity_percent);
    *temperature_f = state.temperature_f;
    *humidity_percent = state.humidity_percent;
}

// Reads the tach; a tach that cannot be read is a sensor fault of its own.
static bool ReadTach(Daemon *daemon)
{
    CycleState &state = daemon->state;
    if (!daemon->fan.has_tach)
        return true;
    char why[kWhySize];
    int rpm = 0;
    bool ok = daemon->fan.read_rpm(&daemon->fan, &rpm, why);
    if (ok && rpm < 0) {
        std::snprintf(why, sizeof why, "%s: negative speed %d", daemon->fan.tach_path.c_str(), rpm);
        ok = false;
    }
    if (!ok && !daemon->episodes.tach)
        LogLine(LogLevel::kError, "%stach failed: %s; fan to max_pwm", daemon->name.c_str(), why);
    if (ok && daemon->episodes.tach)
        LogLine(LogLevel::kInfo, "%stach reads again (%d rpm); control resumes",
                daemon->name.c_str(), rpm);
    daemon->episodes.tach = !ok;
    state.tach_ok = ok;
    state.measured_rpm = ok ? rpm : 0;
    return ok;
}

// Sets manual mode again where another program switched it back.
static void KeepControl(Daemon *daemon)
{
    if (!daemon->controlling)
        return;
    int lost_mode;
    char why[kWhySize];
    bool ok = daemon->fan.keep_control(&daemon->fan, &lost_mode, why);
    if (!ok && !daemon->episodes.control)
        LogLine(LogLevel::kError, "%scannot keep manual mode: %s", daemon->name.c_str(), why);
    daemon->episodes.control = !ok;
    if (lost_mode >= 0) {
        if (daemon->state.time - daemon->episodes.control_lost_at >= kControlLogInterval)
            LogLine(LogLevel::kWarning,
                    "%s was switched to %d by another program; manual mode set again",
                    daemon->fan.enable_path.c_str(), lost_mode);
        daemon->episodes.control_lost_at = daemon->state.time;
    }
    if (daemon->fan.foreign_pwm >= 0) {
        if (daemon->state.time - daemon->episodes.control_lost_at >= kControlLogInterval)
            LogLine(LogLevel::kWarning, "%s was set to %d by another program; the pwm is put back",
                    daemon->fan.pwm_path.c_str(), daemon->fan.foreign_pwm);
        daemon->episodes.control_lost_at = daemon->state.time;
    }
}

static void LogStall(Daemon *daemon, bool stalled)
{
    if (stalled && !daemon->episodes.stall)
        LogLine(LogLevel::kWarning,
                "%sfan stalled: its tach read 0 for %d periods while it was asked to turn; fan "
                "to max_pwm %d",
                daemon->name.c_str(), kStallCycles, daemon->config.fan.limits.max_pwm);
    if (!stalled && daemon->episodes.stall)
        LogLine(LogLevel::kInfo, "%sfan turns again (%d rpm); control resumes",
                daemon->name.c_str(), daemon->state.measured_rpm);
    daemon->episodes.stall = stalled;
}

// A fan that takes no pwm is handed back to its own settings (its chip's automatic or full
// mode) rather than left at whatever pwm it had; it is taken over again once it can be.
static void WritePwm(Daemon *daemon, int pwm)
{
    if (daemon->dry_run) {
        LogLine(LogLevel::kInfo,
                "dry run: would write %d to %s (target %.2f rpm, open loop from the table)", pwm,
                daemon->fan.label.c_str(), double(daemon->state.target_rpm));
        return;
    }
    char why[kWhySize];
    std::string error;
    bool ok = daemon->controlling || TakeFan(daemon, &error);
    if (!ok)
        std::snprintf(why, sizeof why, "%s", error.c_str());
    ok = ok && daemon->fan.write_pwm(&daemon->fan, pwm, why);
    if (!ok && !daemon->episodes.write) {
        LogLine(LogLevel::kError,
                "%scannot drive the fan: %s; the fan goes back to its own settings",
                daemon->name.c_str(), why);
        daemon->episodes.write = true;
    }
    if (!ok && daemon->controlling) {
        bool nothing;
        std::string restore_error;
        if (daemon->fan.restore(&daemon->fan, &nothing, &restore_error))
            daemon->controlling = false;
    }
    if (ok && daemon->episodes.write)
        LogLine(LogLevel::kInfo, "%sthe fan takes its pwm again; control resumes",
                daemon->name.c_str());
    daemon->episodes.write = !ok;
}

// The cycle's decisions from what was read: the target led towards the controller's speed at
// max_rpm_change, then the pwm, or max_pwm on a fault.
static LoopDecision DecideOutput(Daemon *daemon, float controller_rpm, bool tach_ok)
{
    CycleState &state = daemon->state;
    const FanConfig &fan = daemon->config.fan;
    double period = daemon->config.period;
    state.controller_rpm = controller_rpm;
    state.target_rpm =
        daemon->loop.has_led_rpm
            ? LimitRpmChange(daemon->loop.led_rpm, controller_rpm, fan.max_rpm_change, period)
            : controller_rpm;
    daemon->loop.led_rpm = state.target_rpm;
    daemon->loop.has_led_rpm = true;
    LoopInput input;
    input.target_rpm = state.target_rpm;
    input.sensor_fault = !state.temperature_ok || !state.humidity_ok || !tach_ok;
    // A dry run does not drive the fan, so its tach cannot close the loop: the table decides.
    input.has_tach = daemon->fan.has_tach && !daemon->dry_run;
    input.measured_rpm = state.measured_rpm;
    input.period = period;
    LoopDecision decision = DecideFanPwm(&daemon->loop, daemon->map, fan.limits, input);
    state.stalled = daemon->loop.stalled;
    state.fault = decision.fault;
    state.pwm = decision.pwm;
    return decision;
}

void ApplyOutput(Daemon *daemon, float controller_rpm)
{
    FindFanAgain(daemon);
    bool tach_ok = ReadTach(daemon);
    KeepControl(daemon);
    LoopDecision decision = DecideOutput(daemon, controller_rpm, tach_ok);
    LogStall(daemon, daemon->state.stalled);
    WritePwm(daemon, decision.pwm);
}

bool ReleaseFan(Daemon *daemon)
{
    if (daemon->controlling) {
        std::string error;
        bool nothing = false;
        bool ok = daemon->fan.restore(&daemon->fan, &nothing, &error);
        if (ok && !nothing)
            LogLine(LogLevel::kInfo, "fan %s restored to its own settings",
                    daemon->fan.label.c_str());
        else if (!ok)
            LogLine(LogLevel::kError, "%scannot restore the fan: %s", daemon->name.c_str(),
                    error.c_str());
        daemon->controlling = !ok;
    }
    // A fan given back is free for another process; one still in manual mode stays locked.
    if (!daemon->controlling) {
        UnlockFan(daemon->fan.lock_fd);
        daemon->fan.lock_fd = -1;
    }
    return !daemon->controlling;
}

// A failed input is named as failed rather than shown with its last good reading.
std::string StatusLine(const CycleState &state)
{
    static const char *const faults[] = {"", ", sensor fault: max_pwm", ", stall: max_pwm"};
    char temperature[32] = "temperature failed", humidity[32] = "humidity failed";
    if (state.temperature_ok)
        std::snprintf(temperature, sizeof temperature, "%.2f F", double(state.temperature_f));
    if (state.humidity_ok)
        std::snprintf(humidity, sizeof humidity, "%.2f %%", double(state.humidity_percent));
    std::string tach = !state.has_tach ? ""
                       : state.tach_ok ? ", fan " + std::to_string(state.measured_rpm) + " rpm"
                                       : ", tach failed";
    char text[256];
    std::snprintf(text, sizeof text, "%s, %s, target %.2f rpm, pwm %d%s%s", temperature, humidity,
                  double(state.target_rpm), state.pwm, tach.c_str(), faults[int(state.fault)]);
    return text;
}
