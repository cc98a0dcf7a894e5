// fuzzyfand: reads the command line and the configuration, then either runs one of the
// one-shot modes or hands over to the engine's control cycle through the driver.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "calibration.h"
#include "config.h"
#include "daemon.h"
#include "detect.h"
#include "driver.h"
#include "fan_lock.h"
#include "fan_sink.h"
#include "fuzzy_engine.h"
#include "home_side.h"
#include "instance.h"
#include "log.h"

namespace
{

constexpr int kUsageOrConfigError = 2;

enum class Action {
    kRun,
    kOnce,
    kCheckConfig,
    kDryRun,
    kCalibrate,
    kRestore,
    kRemoveDiscovery,
    kDetect
};

const struct {
    const char *option;
    Action action;
} kActions[] = {
    {"--once", Action::kOnce},       {"--check-config", Action::kCheckConfig},
    {"--dry-run", Action::kDryRun},  {"--calibrate", Action::kCalibrate},
    {"--restore", Action::kRestore}, {"--remove-discovery", Action::kRemoveDiscovery},
    {"--detect", Action::kDetect},
};

const char kUsage[] =
    "usage: fuzzyfand [--instance NAME] [--config FILE]\n"
    "                 [--once [--explain] | --check-config [--offline] | --dry-run |\n"
    "                  --calibrate [--fan N] | --restore | --remove-discovery |\n"
    "                  --detect [HWMON_ROOT]]\n"
    "Drives a fan by temperature and humidity through a fuzzy controller; see fuzzyfand(8).\n";

int Usage(const char *problem)
{
    std::fprintf(stderr, "fuzzyfand: %s\n%s", problem, kUsage);
    return kUsageOrConfigError;
}

// Checks the configuration and, unless offline, looks its devices up as the start does, with
// the start's message and status when one is missing.
int CheckConfig(const Config &config, const char *path, bool offline)
{
    if (offline) {
        std::printf("%s: configuration is valid (offline: devices not looked up)\n", path);
        return 0;
    }
    std::vector<Daemon> daemons;
    std::string error;
    if (!OpenDaemons(config, true, &daemons, &error)) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        return 1;
    }
    std::printf("%s: configuration is valid; %s\n", path, DescribeDaemons(daemons).c_str());
    return 0;
}

// Puts back what the state directory holds, at pwm attributes of devices under hwmon_root.
int RestoreWithoutConfig(const std::string &state_dir, const std::string &hwmon_root);

int RestoreFan(const Config &config)
{
    // A fan on MQTT only has nothing of its own to put back; a hwmon fan that an earlier
    // configuration drove may still have its settings in state_dir.
    if (!config.fan.has_hwmon())
        return RestoreWithoutConfig(config.state_dir, config.hwmon_root);
    FanSink fan;
    std::string error;
    // A fan whose device is gone is no error by itself: what the state files hold is restored,
    // and with nothing saved there is nothing to do.
    if (!OpenHwmonPwmSink(config, &fan, &error)) {
        LogLine(LogLevel::kWarning, "fan: %s; restoring what %s holds", error.c_str(),
                config.state_dir.c_str());
        return RestoreWithoutConfig(config.state_dir, config.hwmon_root);
    }
    // A fan that a running fuzzyfand drives is left to it.
    int lock = LockFan(fan.pwm_path, &error);
    if (lock < 0) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        return 1;
    }
    bool nothing = false;
    if (!fan.restore(&fan, &nothing, &error)) {
        if (nothing) {
            LogLine(LogLevel::kInfo, "nothing to restore for %s", fan.pwm_path.c_str());
            return 0;
        }
        LogLine(LogLevel::kError, "cannot restore the fan: %s", error.c_str());
        return 1;
    }
    LogLine(LogLevel::kInfo, "fan %s restored to its own settings", fan.pwm_path.c_str());
    return 0;
}

// Puts back every fan of the configuration, each from its own state file.
int Restore(const Config &config)
{
    int status = 0;
    for (int i = 0; i < FanCount(config); i++)
        status = std::max(status, RestoreFan(ConfigOfFan(config, i)));
    return status;
}

// Without a usable configuration, puts back every fan whose settings the state files hold.
int RestoreWithoutConfig(const std::string &state_dir, const std::string &hwmon_root)
{
    DIR *listing = opendir(state_dir.c_str());
    if (!listing) {
        LogLine(LogLevel::kInfo, "nothing to restore in %s", state_dir.c_str());
        return 0;
    }
    int failed = 0;
    while (dirent *entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name.size() <= 6 || name.compare(name.size() - 6, 6, ".state") != 0)
            continue;
        std::string pwm_path, error;
        if (RestoreFromStateFile(state_dir + "/" + name, hwmon_root, &pwm_path, &error)) {
            LogLine(LogLevel::kInfo, "fan %s restored to its own settings", pwm_path.c_str());
        } else {
            LogLine(LogLevel::kError, "cannot restore a fan: %s", error.c_str());
            failed++;
        }
    }
    closedir(listing);
    return failed ? 1 : 0;
}

// Calibrates every fan, or only the one that --fan numbers (from 1, in the configuration's order).
int Calibrate(const Config &config, const char *only_fan)
{
    if (!only_fan)
        return RunCalibration(config, 0);
    char *end;
    long number = std::strtol(only_fan, &end, 10);
    if (*only_fan == '\0' || *end != '\0' || number < 1 || number > FanCount(config)) {
        std::string problem = std::string("--fan ") + only_fan + ": the configuration has " +
                              std::to_string(FanCount(config)) + " fan" +
                              (FanCount(config) == 1 ? "" : "s") + ", numbered from 1";
        return Usage(problem.c_str());
    }
    return RunCalibration(config, int(number));
}

} // namespace

int main(int argc, char **argv)
{
    const char *path = nullptr;
    std::string instance;
    Action action = Action::kRun;
    bool explain = false, offline = false;
    std::string detect_root = Config().hwmon_root;
    const char *only_fan = nullptr; // --fan N: the Nth fan of the configuration alone
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--explain") == 0) {
            explain = true;
            continue;
        }
        if (std::strcmp(argv[i], "--offline") == 0) {
            offline = true;
            continue;
        }
        if (std::strcmp(argv[i], "--fan") == 0) {
            if (++i == argc)
                return Usage("--fan needs the number of a fan");
            only_fan = argv[i];
            continue;
        }
        if (std::strcmp(argv[i], "--config") == 0) {
            if (++i == argc)
                return Usage("--config needs a file");
            path = argv[i];
            continue;
        }
        if (std::strcmp(argv[i], "--instance") == 0) {
            if (++i == argc)
                return Usage("--instance needs a room's name");
            // The name becomes part of paths and MQTT topics, so only plain names are taken.
            if (!IsValidInstance(argv[i]))
                return Usage("--instance takes 1 to 64 letters, digits, '_' or '-'");
            instance = argv[i];
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        bool known = false;
        for (const auto &entry : kActions) {
            if (std::strcmp(argv[i], entry.option) != 0)
                continue;
            if (action != Action::kRun)
                return Usage(
                    "give one of --once, --check-config, --dry-run, --calibrate, --restore, "
                    "--remove-discovery, --detect");
            action = entry.action;
            known = true;
            // --detect takes the folder to list where one follows it.
            if (action == Action::kDetect && i + 1 < argc && argv[i + 1][0] != '-')
                detect_root = argv[++i];
        }
        if (!known)
            return Usage((std::string("unknown argument ") + argv[i]).c_str());
    }

    if (explain && action != Action::kOnce)
        return Usage("--explain goes with --once");
    if (offline && action != Action::kCheckConfig)
        return Usage("--offline goes with --check-config");
    if (only_fan && action != Action::kCalibrate)
        return Usage("--fan goes with --calibrate");

    // --detect reads no configuration: it is how a first one is written.
    if (action == Action::kDetect)
        return RunDetect(detect_root);

    std::string room_path = instance.empty() ? kDefaultConfigPath : InstanceConfigPath(instance);
    if (!path)
        path = room_path.c_str();
    Config config;
    std::string error;
    if (!LoadConfig(path, &config, &error, instance)) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        // A broken configuration must not keep a fan from getting its own settings back.
        if (action == Action::kRestore)
            RestoreWithoutConfig(StateDirForRestore(path, instance), HwmonRootForRestore(path));
        return kUsageOrConfigError;
    }
    if (action != Action::kRestore)
        LogConfigWarnings(config);
    switch (action) {
    case Action::kCheckConfig:
        return CheckConfig(config, path, offline);
    case Action::kRestore:
        return Restore(config);
    case Action::kRemoveDiscovery:
        return RemoveDiscovery(config);
    case Action::kCalibrate:
        return Calibrate(config, only_fan);
    case Action::kOnce:
        PrepareDriver(config, RunMode::kOnce, explain);
        break;
    case Action::kDryRun:
        PrepareDriver(config, RunMode::kDryRun);
        break;
    case Action::kDetect: // returned from before the configuration was read
    case Action::kRun:
        PrepareDriver(config, RunMode::kDaemon);
        break;
    }
    InitController();
    for (;;)
        RunControlCycle();
}
