// The daemon's configuration: a TOML file with the top-level keys period, hwmon_root and
// state_dir, the sections [temperature], [humidity] and [fan], and the optional [mqtt] and
// [metrics].
#ifndef FUZZYFAND_CONFIG_H
#define FUZZYFAND_CONFIG_H

#include <string>
#include <vector>

#include "fan_control.h"
#include "units.h"

constexpr const char *kDefaultConfigPath = "/etc/fuzzyfan/fuzzyfand.toml";

// Where a sensor's number comes from.
enum class SourceKind { kNone, kHwmon, kFile, kMqtt };

struct SensorConfig {
    SourceKind kind = SourceKind::kNone;
    std::string hwmon;               // the device whose name file says this
    std::string device;              // optional: the end of its device link's target
    std::string input;               // temp1, humidity1: reads <input>_input
    std::string file;                // or a file holding one number
    Unit file_unit = Unit::kCelsius; // the file's unit (humidity files hold percent)
    bool has_unit = false;
    std::string mqtt_topic; // or an MQTT topic carrying a number or a JSON object
    std::string json_key;   // the JSON object's key (a dotted path for nested objects)
    int line = 0;           // the section's line, for messages
};

struct FanConfig {
    std::string hwmon;
    std::string device;
    std::string pwm;  // pwm2: writes pwm2 and pwm2_enable
    std::string tach; // optional fan2: reads fan2_input
    FanLimits limits;
    bool has_start_pwm = false;
    PwmMap map;                        // the map key; count 0 when absent
    double max_rpm_change = 0;         // rpm per second, 0 for no limit
    std::string mqtt_percentage_topic; // publishes 0..100 on the rpm_at_0..rpm_at_100 scale
    std::string mqtt_rpm_topic;        // publishes the target rpm
    bool has_rpm_at_0 = false, has_rpm_at_100 = false;
    double rpm_at_0 = 0, rpm_at_100 = 0;
    double manual_timeout = 3600; // seconds a manual override from Home Assistant holds
    bool has_hwmon() const
    {
        return !pwm.empty();
    }
    int line = 0;
};

// One broker to try: a host name or address, and its port.
struct MqttBroker {
    std::string host;
    int port = 0;
};

// The MQTT broker and the daemon's own topics, <topic_prefix>/<device_id>/...
struct MqttConfig {
    bool enabled = false;            // the [mqtt] section is there
    std::string host;                // after loading: the first broker's
    int port = 0;                    // 0: 1883, or 8883 with TLS; after loading: the first broker's
    std::vector<std::string> hosts;  // or several brokers, "host" or "host:port", tried in turn
    std::vector<MqttBroker> brokers; // after loading: host and port, or the hosts in order
    std::string username;
    std::string password_file;
    std::string tls_ca_file;
    std::string client_id; // empty: DefaultClientId of the host name and device_id
    std::string topic_prefix = "fuzzyfan";
    std::string device_id;
    std::string discovery_prefix = "homeassistant"; // empty: no discovery
    double stale_after = 300;
    bool react_to_input = false; // react = "input": a cycle as soon as an input changes
    double dead_band = 0.5;      // by more than this (degrees F, or percent of humidity)
    bool listen_only = false;    // not a key: --once only reads its inputs, under its own client id
    int line = 0;
};

struct Config {
    std::string path;
    std::string instance; // the room's name (--instance), empty for fuzzyfand.service
    double period = 2.0;
    std::string hwmon_root = "/sys/class/hwmon";
    std::string state_dir = "/run/fuzzyfan";
    std::string calibration_dir = "/var/lib/fuzzyfan"; // where --calibrate stores its tables
    SensorConfig temperature;
    SensorConfig humidity;
    FanConfig fan;                    // the [fan] section, or the first [[fan]] entry
    std::vector<FanConfig> more_fans; // the [[fan]] entries after the first, hwmon fans only
    MqttConfig mqtt;
    std::string metrics_listen;        // empty: no /metrics
    std::string metrics_token_file;    // empty: /metrics asks for no bearer token
    std::vector<std::string> warnings; // what is allowed but worth a word, one line each
    // The keys and sections whose change restarts the home module, as given (SameHomeConfig).
    std::string home_keys;
};

// Whether a reloaded configuration can keep the running MQTT link and /metrics: no key that
// the table of keys marks as restarting them has changed, been given or left out.
bool SameHomeConfig(const Config &a, const Config &b);

// How many fans the configuration drives: 1 for [fan], one per entry for [[fan]].
int FanCount(const Config &config);

// The configuration as one fan sees it: fan is the index'th fan, more_fans is empty.
Config ConfigOfFan(const Config &config, int index);

// Reads and checks the file at path, on the defaults of the room instance where one is named. A
// file that anyone but its owner or root may write is refused. On any fault returns false with
// one message that names the file, the line and the key.
bool LoadConfig(const char *path, Config *config, std::string *error,
                const std::string &instance = std::string());

// The state_dir that --restore uses when the file at path is not a valid configuration: its
// state_dir where the file still parses and only its owner or root may write it, else the
// default of the room instance.
std::string StateDirForRestore(const char *path, const std::string &instance = std::string());
// Its hwmon_root in the same way: --restore writes only pwm attributes of devices under it.
std::string HwmonRootForRestore(const char *path);

// Checks configuration text as if it were read from path, on the defaults of the room instance.
bool ParseConfig(const std::string &text, const char *path, Config *config, std::string *error,
                 const std::string &instance = std::string());

// Reads a calibration table: a TOML file whose only key is map, as in [fan]. *missing says that
// there is no such file.
bool LoadMapFile(const std::string &path, PwmMap *map, bool *missing, std::string *error);

#endif
