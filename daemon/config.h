// The daemon's configuration: a TOML file with the top-level keys period, hwmon_root and
// state_dir and the sections [temperature], [humidity] and [fan].
#ifndef FUZZYFAND_CONFIG_H
#define FUZZYFAND_CONFIG_H

#include <string>

#include "fan_control.h"
#include "units.h"

constexpr const char *kDefaultConfigPath = "/etc/fuzzyfan/fuzzyfand.toml";

// Where a sensor's number comes from.
enum class SourceKind { kNone, kHwmon, kFile };

struct SensorConfig {
    SourceKind kind = SourceKind::kNone;
    std::string hwmon;               // the device whose name file says this
    std::string device;              // optional: the end of its device link's target
    std::string input;               // temp1, humidity1: reads <input>_input
    std::string file;                // or a file holding one number
    Unit file_unit = Unit::kCelsius; // the file's unit (humidity files hold percent)
    bool has_unit = false;
    int line = 0; // the section's line, for messages
};

struct FanConfig {
    std::string hwmon;
    std::string device;
    std::string pwm;  // pwm2: writes pwm2 and pwm2_enable
    std::string tach; // optional fan2: reads fan2_input
    FanLimits limits;
    bool has_start_pwm = false;
    PwmMap map;                // the map key; count 0 when absent
    double max_rpm_change = 0; // rpm per second, 0 for no limit
    int line = 0;
};

struct Config {
    std::string path;
    double period = 2.0;
    std::string hwmon_root = "/sys/class/hwmon";
    std::string state_dir = "/run/fuzzyfan";
    std::string calibration_dir = "/var/lib/fuzzyfan"; // where --calibrate stores its tables
    SensorConfig temperature;
    SensorConfig humidity;
    FanConfig fan;
};

// Reads and checks the file at path. A file that anyone but its owner or root may write is
// refused. On any fault returns false with one message that names the file, the line and the key.
bool LoadConfig(const char *path, Config *config, std::string *error);

// The state_dir that --restore uses when the file at path is not a valid configuration: its
// state_dir where the file still parses and only its owner or root may write it, else the default.
std::string StateDirForRestore(const char *path);

// Checks configuration text as if it were read from path.
bool ParseConfig(const std::string &text, const char *path, Config *config, std::string *error);

// Reads a calibration table: a TOML file whose only key is map, as in [fan]. *missing says that
// there is no such file.
bool LoadMapFile(const std::string &path, PwmMap *map, bool *missing, std::string *error);

#endif
