// The three contract functions over one driver state: the daemon, its wait and its mode.
#include "driver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <utility>

#include "daemon.h"
#include "event_wait.h"
#include "fuzzy_engine.h"
#include "home_side.h"
#include "kept_devices.h"
#include "log.h"
#include "monotonic_clock.h"
#include "notify.h"

namespace
{

struct Driver {
    Config config;
    RunMode mode = RunMode::kDaemon;
    std::vector<Daemon> fans; // one daemon per fan; the first also reads the sensors
    EventWait wait;
    bool started = false;               // the first cycle has run
    bool explain = false;               // --once --explain
    double last_brought_forward = -1e9; // when an input last brought a cycle forward
    bool watching_inputs = false;       // the home's input-changed descriptor is in the wait
};

Driver driver;

// react = "input": an input changed beyond its dead band, so the cycle comes now, unless an
// input brought one forward less than a period ago (then it comes at its time, never more than
// a period away); the timer starts its period again from the cycle brought forward.
void OnInputChanged(int fd, void *)
{
    uint64_t count;
    if (read(fd, &count, sizeof count) < 0)
        return;
    double now = MonotonicSeconds();
    if (now - driver.last_brought_forward < driver.config.period)
        return;
    driver.last_brought_forward = now;
    SetWaitPeriod(&driver.wait, driver.config.period);
    driver.wait.wake_now = true;
}

// Puts the home's input-changed descriptor into the wait, once.
void WatchMqttInputs()
{
    int fd = HomeInputChangedFd();
    if (fd >= 0 && !driver.watching_inputs)
        driver.watching_inputs = AddWaitFd(&driver.wait, fd, OnInputChanged, nullptr);
}

[[noreturn]] void Stop(int status)
{
    NotifyStopping();
    StopHome();
    bool restored = true;
    for (Daemon &daemon : driver.fans)
        restored = ReleaseFan(&daemon) && restored;
    std::exit(restored ? status : 1);
}

void StartLine(const char *what)
{
    LogLine(LogLevel::kInfo, "%s%s: %s, period %g s", what,
            driver.mode == RunMode::kDryRun
                ? " (dry run: the fan is not touched and the loop is not closed; the pwm logged is "
                  "the table's for the target)"
                : "",
            DescribeDaemons(driver.fans).c_str(), driver.config.period);
}

void RefuseReload(const std::string &error)
{
    LogLine(LogLevel::kError, "reload refused, the running configuration stays: %s", error.c_str());
    NotifyReady("reload refused");
}

// Hands the running daemon of the same fan over to next: its own settings stay those saved at
// the start (their file already moved where next wants it); read again now, they would be the
// daemon's own manual mode.
void HandOver(Daemon *current, Daemon *next)
{
    next->controlling = current->controlling;
    next->fan.lock_fd = current->fan.lock_fd;
    next->fan.saved_once = current->fan.saved_once;
    next->loop = current->loop;
    next->episodes = current->episodes;
    next->state = current->state;
    next->state.has_tach = next->fan.has_tach;
    current->controlling = false;
    current->fan.lock_fd = -1;
}

// The running daemon that drives the same fan as next, or null.
Daemon *SameFan(std::vector<Daemon> *fans, const Daemon &next)
{
    for (Daemon &current : *fans)
        if (current.has_fan && next.fan.kind == current.fan.kind &&
            next.fan.label == current.fan.label)
            return &current;
    return nullptr;
}

// Moves the state file of each fan kept where the new state_dir wants it (back: where the
// running one had it); on a fault, moves back those already moved.
bool MoveKeptStates(std::vector<Daemon> *next, bool back, std::string *error)
{
    std::vector<std::pair<std::string, std::string>> moved;
    for (Daemon &fan : *next) {
        Daemon *current = SameFan(&driver.fans, fan);
        if (!current || !current->controlling || fan.fan.state_path == current->fan.state_path)
            continue;
        const std::string &from = back ? fan.fan.state_path : current->fan.state_path;
        const std::string &to = back ? current->fan.state_path : fan.fan.state_path;
        if (!MoveFanState(from, to, error)) {
            std::string ignored;
            for (const auto &[from, to] : moved)
                MoveFanState(to, from, &ignored);
            return false;
        }
        moved.emplace_back(from, to);
    }
    return true;
}

// A new configuration replaces the running one only when it loads and its devices are found;
// a fan is handed over only when it is another one, and a fan dropped gets its settings back.
void Reload()
{
    NotifyReloading();
    Config config;
    std::string error;
    std::vector<Daemon> next;
    if (!LoadConfig(driver.config.path.c_str(), &config, &error, driver.config.instance) ||
        !OpenDaemons(config, driver.mode == RunMode::kDryRun, &next, &error) ||
        !MoveKeptStates(&next, false, &error)) {
        RefuseReload(error);
        return;
    }
    LogConfigWarnings(config);
    // The new fans are taken before any is given back, so that a refusal leaves the running
    // ones as they were.
    std::vector<Daemon *> taken;
    for (Daemon &fan : next) {
        if (SameFan(&driver.fans, fan))
            continue;
        if (!TakeFan(&fan, &error)) {
            for (Daemon *undo : taken)
                ReleaseFan(undo);
            std::string ignored;
            MoveKeptStates(&next, true, &ignored);
            RefuseReload(error);
            return;
        }
        taken.push_back(&fan);
    }
    for (Daemon &fan : next)
        if (Daemon *current = SameFan(&driver.fans, fan))
            HandOver(current, &fan);
    for (Daemon &current : driver.fans) {
        ReleaseFan(&current);
        CloseDaemonFiles(&current);
    }
    driver.fans = next;
    const Daemon &first = driver.fans.front();
    if (!SameHomeConfig(config, driver.config)) {
        StopHome();
        // Without the home side its MQTT inputs fail, and the fan runs at full speed.
        if (!StartHome(config, first.fan.kind == SinkKind::kHwmon, first.fan.has_tach, &error))
            LogLine(LogLevel::kError, "after the reload: %s", error.c_str());
        WatchMqttInputs();
    }
    if (config.period != driver.config.period)
        SetWaitPeriod(&driver.wait, config.period);
    driver.config = config;
    StartLine("configuration reloaded");
    StretchWatchdog(config.period);
    NotifyReady("configuration reloaded");
}

// Sleeps until the next period; reloads on SIGHUP, gives the fan back and ends on SIGTERM or
// SIGINT.
void WaitForPeriod()
{
    for (;;) {
        WakeReason reason = WaitForWake(&driver.wait);
        if (reason == WakeReason::kPeriod)
            return;
        if (reason == WakeReason::kReload) {
            Reload();
            continue;
        }
        LogLine(LogLevel::kInfo, "signal %d: stopping", driver.wait.signal);
        Stop(0);
    }
}

} // namespace

void PrepareDriver(const Config &config, RunMode mode, bool explain)
{
    driver.config = config;
    driver.mode = mode;
    driver.explain = explain;
}

// The three strengths with the rule that set each, as the engine's explanation gives them.
static std::string Strengths(float To, float Ho)
{
    CycleExplanation E;
    ExplainControlCycle(To, Ho, &E);
    const float strengths[kSetsPerVariable] = {E.FS_LOW, E.FS_MED, E.FS_HIGH};
    std::string text;
    for (int i = 0; i < kSetsPerVariable; i++) {
        char part[64];
        std::snprintf(part, sizeof part, " %s %.4f", FAN_SPEED_SET_NAMES[i], double(strengths[i]));
        text += part;
        if (E.deciding_rule[i] > 0)
            text += " (rule " + std::to_string(E.deciding_rule[i]) + ")";
    }
    return text;
}

void InitController(void)
{
    std::string error;
    bool with_fan = driver.mode != RunMode::kOnce;
    bool opened =
        with_fan ? OpenDaemons(driver.config, driver.mode == RunMode::kDryRun, &driver.fans, &error)
                 : OpenDaemon(driver.config, false, false, &driver.fans.emplace_back(), &error);
    if (!opened) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        std::exit(1);
    }
    // A one-shot read waits for the MQTT inputs' first readings, at most this long.
    constexpr double kOnceMqttWait = 10;
    if (!with_fan) {
        if (!WaitForMqttReadings(driver.config, driver.fans[0].temperature, driver.fans[0].humidity,
                                 kOnceMqttWait, &error)) {
            LogLine(LogLevel::kError, "%s", error.c_str());
            std::exit(1);
        }
        return;
    }
    if (!StartHome(driver.config, driver.fans[0].fan.kind == SinkKind::kHwmon,
                   driver.fans[0].fan.has_tach, &error)) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        std::exit(1);
    }
    bool taken = OpenEventWait(&driver.wait, driver.config.period, &error);
    for (Daemon &daemon : driver.fans)
        taken = taken && TakeFan(&daemon, &error);
    if (!taken) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        Stop(1);
    }
    WatchMqttInputs();
    StartLine("started");
    double watchdog = StretchWatchdog(driver.config.period);
    if (watchdog > 0)
        LogLine(LogLevel::kInfo, "watchdog %g s", watchdog);
    NotifyReady("started");
}

void GetInputs(float *Uo, float *Vo)
{
    if (driver.started)
        WaitForPeriod();
    driver.started = true;
    ReadInputs(&driver.fans[0], MonotonicSeconds(), Uo, Vo);
    for (std::size_t i = 1; i < driver.fans.size(); i++)
        ShareInputs(driver.fans[0], &driver.fans[i]);
    const CycleState &state = driver.fans[0].state;
    if (driver.mode == RunMode::kOnce && !(state.temperature_ok && state.humidity_ok)) {
        StopHome();
        std::exit(1);
    }
}

void SetOutput(float Yo)
{
    if (driver.mode == RunMode::kOnce) {
        const CycleState &state = driver.fans[0].state;
        std::string strengths =
            driver.explain ? Strengths(state.temperature_f, state.humidity_percent) : "";
        std::printf("%.2f F %.2f %% %.2f rpm%s\n", double(state.temperature_f),
                    double(state.humidity_percent), double(Yo), strengths.c_str());
        StopHome();
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    float target = HomeTargetRpm(Yo, MonotonicSeconds());
    for (Daemon &daemon : driver.fans)
        ApplyOutput(&daemon, target);
    PublishCycle(driver.fans[0].state);
    std::string status = StatusLine(driver.fans[0].state);
    for (std::size_t i = 1; i < driver.fans.size(); i++)
        status += "; " + driver.fans[i].name + StatusLine(driver.fans[i].state);
    NotifyCycle(status.c_str());
}
