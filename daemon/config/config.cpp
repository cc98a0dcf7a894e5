// Configuration loading: one table lists every section and key with its type and where it is
// stored; the rules that tie keys together are checked after it.
#include "config.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include "broker_list.h"
#include "instance.h"
#include "listen_address.h"
#include "mqtt_payload.h"
#include "mqtt_topics.h"
#include "regular_file.h"
#include "toml_guard.h"

namespace
{

// Turns configuration text into a checked Config, or into one message with file, line and key.
// ParseConfig fills in defaults, parses the TOML, lets StoreKeys walk the top level and then each
// section, and runs the checks between keys last, when all values are in. StoreKeys tests a value
// against its row's ValueType before calling the row's store function, which unwraps the value on
// that promise. On the way home_keys collects the text that SameHomeConfig compares. The restore
// lookups bypass the tables and read one path key, so a fault elsewhere in the configuration does
// not stop them.
enum class ValueType { kNumber, kInteger, kString, kPairs, kStrings };

// Stores a value of the row's type; false with a reason when the value is out of its range.
using StoreValue = bool (*)(Config *config, const toml::node &value, std::string *why);

// What a change of a key does to the running home module on a reload: nothing, restarts it
// when the value changes, or restarts it when the key is given or left out.
enum class HomeRestart { kNo, kOnValue, kOnPresence };

// One accepted key. StoreKeys finds the row by section and key together, so the same key name,
// such as device, may stand in several sections. A store function may write its field before it
// judges the value, so a Config is only good once the whole load has returned true.
struct KeyRow {
    const char *section; // "" for the top level
    const char *key;
    ValueType type;
    StoreValue store;
    HomeRestart home = HomeRestart::kNo;
};

// A section the file may hold. ParseConfig walks these rows to find and read the sections, and
// StoreKeys uses the names to tell a section at the top level from an unknown key.
struct SectionRow {
    const char *name;
    bool required;
    bool restarts_home; // the section's presence starts or ends the home module's part
};

// The order decides which fault is reported first: a file with neither [humidity] nor [fan] is
// told about [humidity]. A new section needs a row here as well as its keys below, or StoreKeys
// refuses its name as an unknown section.
const SectionRow kSections[] = {
    {"temperature", true, false}, {"humidity", true, false}, {"fan", true, false},
    {"mqtt", false, true},        {"metrics", false, true},
};

// Lets a whole number stand where a fraction is allowed: period = 2 is an integer in TOML and
// becomes 2.0 here. The value must already be known to be a number, because the optional is
// dereferenced without a test.
double Number(const toml::node &value)
{
    return value.is_integer() ? double(*value.value<int64_t>()) : *value.value<double>();
}

// Copies the text out of the node, so that the result outlives the parsed table. The caller must
// have made sure that the node is a string.
std::string Text(const toml::node &value)
{
    return std::string(*value.value<std::string_view>());
}

// Names of sysfs attributes: a fixed prefix and a number, so that no value can name another file.
bool IsAttribute(const std::string &text, const char *prefix)
{
    // For the prefix "pwm", "pwm2" passes and "pwm" fails for want of a digit. "pwm2_enable" fails
    // at the underscore in the loop, and "pwm1234" fails the last test, which allows at most three
    // digits.
    std::size_t length = std::strlen(prefix);
    if (text.size() <= length || text.compare(0, length, prefix) != 0)
        return false;
    for (std::size_t i = length; i < text.size(); i++)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return text.size() - length <= 3;
}

bool StoreAttribute(std::string *to, const toml::node &value, const char *prefix, std::string *why)
{
    *to = Text(value);
    // The section's own prefix is asked for, so temp1 under [humidity] is refused here instead of
    // being read as a humidity.
    if (IsAttribute(*to, prefix))
        return true;
    *why = std::string("must be ") + prefix + "N, such as " + prefix + "1";
    return false;
}

bool StoreName(std::string *to, const toml::node &value, std::string *why)
{
    *to = Text(value);
    // A slash would make the name span directories. The empty string is refused because the later
    // checks take an empty field to mean that the key was left out.
    if (!to->empty() && to->find('/') == std::string::npos)
        return true;
    *why = "must be a non-empty name without '/'";
    return false;
}

bool StorePath(std::string *to, const toml::node &value, std::string *why)
{
    *to = Text(value);
    // A relative path would depend on the directory the process happens to run in. Nothing is
    // looked up on disk, so a path that does not exist passes here and is noticed only when it is
    // used.
    if (!to->empty() && (*to)[0] == '/')
        return true;
    *why = "must be an absolute path";
    return false;
}

bool StorePwm(int *to, const toml::node &value, std::string *why)
{
    // The range is tested on the 64-bit number, before it is narrowed. 4294967301 would become 5
    // as a 32-bit int and pass for a valid pwm if the conversion came first.
    int64_t pwm = *value.value<int64_t>();
    if (pwm < 0 || pwm > kPwmFull) {
        *why = "must be 0 to 255";
        return false;
    }
    *to = int(pwm);
    return true;
}

// The highest speed a configured rpm may give; above it a number is a mistake, and a float
// would turn 1e308 into infinity.
constexpr double kMaxRpm = 100000;

bool StoreMap(PwmMap *map, const toml::node &value, std::string *why)
{
    // The size is tested before any point is stored, which keeps the index i below inside the
    // fixed arrays of PwmMap. On a later fault the map keeps the points read so far, so a caller
    // must not use it after false.
    const toml::array &points = *value.as_array();
    *map = PwmMap();
    if (points.size() < 2 || points.size() > std::size_t(kMaxMapPoints)) {
        *why = "must hold 2 to " + std::to_string(kMaxMapPoints) + " [pwm, rpm] pairs";
        return false;
    }
    for (const toml::node &point : points) {
        // StoreKeys and LoadMapFile have only tested that the outer value is an array, so the
        // shape of each entry is tested here. The size test comes before get(0) and get(1), which
        // need both elements to exist.
        const toml::array *pair = point.as_array();
        if (!pair || pair->size() != 2 || !pair->get(0)->is_integer() ||
            !(pair->get(1)->is_number())) {
            *why = "each entry must be [pwm, rpm] with a whole pwm";
            return false;
        }
        int64_t pwm = *pair->get(0)->value<int64_t>();
        double rpm = Number(*pair->get(1));
        // The count is raised only after both numbers are stored, so during the checks i is the
        // index of the new point and i - 1 that of the point before it. The first point has no
        // predecessor and is held only to the ranges.
        int i = map->count;
        // The pwm must rise strictly, while the rpm may stay level: [[0, 0], [60, 0], [255, 1800]]
        // is accepted, with a fan that stands still up to 60. A second point at pwm 60 would be
        // refused.
        if (pwm < 0 || pwm > kPwmFull || (i > 0 && pwm <= map->pwm[i - 1])) {
            *why = "pwm must rise within 0..255";
            return false;
        }
        // Written so that NaN fails too: it compares false with everything.
        if (!(rpm >= 0 && rpm <= kMaxRpm) || (i > 0 && !(rpm >= map->rpm[i - 1]))) {
            *why = "rpm must be a finite number of 0 to 100000 that never falls below the rpm "
                   "before";
            return false;
        }
        map->pwm[i] = int(pwm);
        map->rpm[i] = float(rpm);
        map->count++;
    }
    // A table that never rises gives no pwm for any speed.
    if (!(map->rpm[map->count - 1] > map->rpm[0])) {
        *why = "rpm must rise from the first point to the last";
        return false;
    }
    return true;
}

// An MQTT topic to read or to publish on: no wildcards, no control characters.
bool StoreTopic(std::string *to, const toml::node &value, std::string *why)
{
    *to = Text(value);
    if (IsValidInputTopic(to->c_str()))
        return true;
    *why = "must be an MQTT topic of 1 to 255 bytes without wildcards (+, #) or control characters";
    return false;
}

bool StoreJsonKey(std::string *to, const toml::node &value, std::string *why)
{
    *to = Text(value);
    // Checks only the form of the key. Whether a key makes sense for this sensor is left to
    // CheckSensor, since mqtt_topic may be read after json_key.
    if (!to->empty() && to->size() < 128 && to->find('"') == std::string::npos)
        return true;
    *why = "must be a JSON key of 1 to 127 bytes (a.b for a nested object)";
    return false;
}

// The flag records that the key was given, because 0 rpm is a valid value and cannot also mean
// absent. CheckMqtt uses the two flags to insist on both ends of the scale.
bool StoreRpm(double *to, bool *given, const toml::node &value, std::string *why)
{
    *to = Number(value);
    *given = true;
    // NaN fails both comparisons and infinity fails the second, so the stored value is finite
    // whenever this returns true.
    if (*to >= 0 && *to <= kMaxRpm)
        return true;
    *why = "must be 0 to 100000 rpm";
    return false;
}

bool StorePrefix(std::string *to, const toml::node &value, bool may_be_empty, std::string *why)
{
    *to = Text(value);
    // Only discovery_prefix may be empty. An empty one also releases the configuration from
    // needing rpm_at_0 and rpm_at_100 in CheckMqtt, unless mqtt_percentage_topic is set.
    if ((may_be_empty && to->empty()) || IsValidTopicPrefix(to->c_str()))
        return true;
    *why = "must be printable ASCII without +, #, quotes or a leading or trailing '/'";
    return false;
}

// Compares the text exactly, so "c" or "MC" is refused. has_unit is set even for "C", which is
// also the default, so that CheckSensor can tell a unit that was given from one that was not and
// refuse it for a hwmon sensor.
bool StoreUnit(SensorConfig *sensor, const toml::node &value, std::string *why)
{
    static const struct {
        const char *name;
        Unit unit;
    } units[] = {{"C", Unit::kCelsius}, {"F", Unit::kFahrenheit}, {"mC", Unit::kMilliCelsius}};
    std::string text = Text(value);
    for (const auto &entry : units) {
        if (text == entry.name) {
            sensor->file_unit = entry.unit;
            sensor->has_unit = true;
            return true;
        }
    }
    *why = "must be \"C\", \"F\" or \"mC\"";
    return false;
}

// [temperature] and [humidity]: one table of keys for both, where a sensor's attribute is named
// with its section's prefix (temp1, humidity1) and only a temperature has a unit.
struct SensorSection {
    const char *name;
    SensorConfig Config::*sensor;
    const char *attribute_prefix;
    bool has_unit;
};

// The member pointers let one table of sensor keys fill either sensor: StoreKeys applies the
// pointer to the Config it is filling. The last column is what makes unit an unknown key under
// [humidity].
const SensorSection kSensorSections[] = {
    {"temperature", &Config::temperature, "temp", true},
    {"humidity", &Config::humidity, "humidity", false},
};

using StoreSensorValue = bool (*)(SensorConfig *sensor, const SensorSection &section,
                                  const toml::node &value, std::string *why);

// Like KeyRow, but without a section, since each row serves both sensors. The store function is
// handed the sensor to fill and its section, from which it takes the attribute prefix.
struct SensorKeyRow {
    const char *key;
    ValueType type;
    StoreSensorValue store;
    bool unit_only; // a key only of a section whose sensor has a unit
    HomeRestart home = HomeRestart::kNo;
};

const SensorKeyRow kSensorKeys[] = {
    {"hwmon", ValueType::kString,
     [](SensorConfig *s, const SensorSection &, const toml::node &v, std::string *why) {
         return StoreName(&s->hwmon, v, why);
     },
     false},
    {"device", ValueType::kString,
     [](SensorConfig *s, const SensorSection &, const toml::node &v, std::string *why) {
         return StoreName(&s->device, v, why);
     },
     false},
    {"input", ValueType::kString,
     [](SensorConfig *s, const SensorSection &section, const toml::node &v, std::string *why) {
         // The one sensor key whose rule differs between the sections: with the prefix from the
         // section's row, temp1 is accepted for a temperature and humidity1 for a humidity.
         return StoreAttribute(&s->input, v, section.attribute_prefix, why);
     },
     false},
    {"file", ValueType::kString,
     [](SensorConfig *s, const SensorSection &, const toml::node &v, std::string *why) {
         return StorePath(&s->file, v, why);
     },
     false},
    {"unit", ValueType::kString,
     [](SensorConfig *s, const SensorSection &, const toml::node &v, std::string *why) {
         return StoreUnit(s, v, why);
     },
     true, HomeRestart::kOnValue},
    {"mqtt_topic", ValueType::kString,
     [](SensorConfig *s, const SensorSection &, const toml::node &v, std::string *why) {
         return StoreTopic(&s->mqtt_topic, v, why);
     },
     false, HomeRestart::kOnValue},
    {"json_key", ValueType::kString,
     [](SensorConfig *s, const SensorSection &, const toml::node &v, std::string *why) {
         return StoreJsonKey(&s->json_key, v, why);
     },
     false, HomeRestart::kOnValue},
};

// Every other key the file may hold, with its type and where it goes.
const KeyRow
    kKeys[] =
        {
            {"", "period", ValueType::kNumber,
             [](Config *c, const toml::node &v, std::string *why) {
                 // TOML can spell nan and inf. NaN makes both comparisons false and inf fails the
                 // upper one, so neither is accepted as a period.
                 c->period = Number(v);
                 if (c->period >= 0.1 && c->period <= 3600)
                     return true;
                 *why = "must be 0.1 to 3600 seconds";
                 return false;
             }},
            {"", "hwmon_root", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StorePath(&c->hwmon_root, v, why);
             }},
            {"", "state_dir", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StorePath(&c->state_dir, v, why);
             }},
            {"", "calibration_dir", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StorePath(&c->calibration_dir, v, why);
             }},

            {"fan", "hwmon", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StoreName(&c->fan.hwmon, v, why);
             }},
            {"fan", "device", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StoreName(&c->fan.device, v, why);
             }},
            {"fan", "pwm", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 // Noted by presence only: changing pwm1 to pwm2 leaves home_keys as it was, while
                 // adding or dropping the key changes it. The same holds for tach below.
                 return StoreAttribute(&c->fan.pwm, v, "pwm", why);
             },
             HomeRestart::kOnPresence},
            {"fan", "tach", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StoreAttribute(&c->fan.tach, v, "fan", why);
             },
             HomeRestart::kOnPresence},
            {"fan", "min_pwm", ValueType::kInteger,
             [](Config *c, const toml::node &v, std::string *why) {
                 // Only the range is checked here. How min_pwm, start_pwm and max_pwm stand to
                 // each other is checked in CheckFan, because the other limits may not have been
                 // read yet.
                 return StorePwm(&c->fan.limits.min_pwm, v, why);
             }},
            {"fan", "max_pwm", ValueType::kInteger,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StorePwm(&c->fan.limits.max_pwm, v, why);
             }},
            {"fan", "start_pwm", ValueType::kInteger,
             [](Config *c, const toml::node &v, std::string *why) {
                 // Remembers that the key was given. Without the flag, CheckFan sets start_pwm to
                 // min_pwm, and CheckSafeSpeed may warn that nothing shows the fan to turn.
                 c->fan.has_start_pwm = true;
                 return StorePwm(&c->fan.limits.start_pwm, v, why);
             }},
            {"fan", "map", ValueType::kPairs,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StoreMap(&c->fan.map, v, why);
             }},
            {"fan", "max_rpm_change", ValueType::kNumber,
             [](Config *c, const toml::node &v, std::string *why) {
                 // A 0 is refused although the field uses 0 for no limit, so leaving the key out
                 // is the way to have none. NaN is refused too, as it does not compare above 0.
                 c->fan.max_rpm_change = Number(v);
                 if (c->fan.max_rpm_change > 0)
                     return true;
                 *why = "must be above 0 rpm per second";
                 return false;
             }},
            {"fan", "mqtt_percentage_topic", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StoreTopic(&c->fan.mqtt_percentage_topic, v, why);
             },
             HomeRestart::kOnValue},
            {"fan", "mqtt_rpm_topic", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StoreTopic(&c->fan.mqtt_rpm_topic, v, why);
             },
             HomeRestart::kOnValue},
            {"fan", "rpm_at_0", ValueType::kNumber,
             [](Config *c, const toml::node &v, std::string *why) {
                 // Each end of the scale is checked alone. That both are given and that rpm_at_0
                 // lies below rpm_at_100 is checked in CheckMqtt, and only when there is an [mqtt]
                 // section.
                 return StoreRpm(&c->fan.rpm_at_0, &c->fan.has_rpm_at_0, v, why);
             },
             HomeRestart::kOnValue},
            {"fan", "rpm_at_100", ValueType::kNumber,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StoreRpm(&c->fan.rpm_at_100, &c->fan.has_rpm_at_100, v, why);
             },
             HomeRestart::kOnValue},
            {"fan", "manual_timeout", ValueType::kNumber,
             [](Config *c, const toml::node &v, std::string *why) {
                 // The upper bound is 7 days of 86400 seconds, which is the 604800 of the message;
                 // keep the two in step when changing either.
                 c->fan.manual_timeout = Number(v);
                 if (c->fan.manual_timeout >= 1 && c->fan.manual_timeout <= 7 * 86400)
                     return true;
                 *why = "must be 1 to 604800 seconds";
                 return false;
             },
             HomeRestart::kOnValue},

            {"mqtt", "host", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 c->mqtt.host = Text(v);
                 if (IsBrokerHost(c->mqtt.host))
                     return true;
                 *why = "must be a host name or address";
                 return false;
             },
             HomeRestart::kOnValue},
            {"mqtt", "hosts", ValueType::kStrings,
             [](Config *c, const toml::node &v, std::string *why) {
                 const toml::array &list = *v.as_array();
                 c->mqtt.hosts.clear();
                 // The loop stops at the first bad entry and leaves the fault to the size
                 // comparison after it. If the second of three entries is bad, one host is stored
                 // against a list of three, and the key is refused.
                 for (const toml::node &entry : list) {
                     std::string host;
                     int port;
                     // The 1 merely stands in for the port of an entry that names none. The real
                     // default depends on port and tls_ca_file, which may not have been read yet,
                     // so the entry is kept as text and CheckMqtt parses it again.
                     if (!entry.is_string() || !ParseBrokerAddress(Text(entry), 1, &host, &port))
                         break;
                     c->mqtt.hosts.push_back(Text(entry));
                 }
                 // An empty list would pass the size comparison as 0 equal to 0, so it is refused
                 // by its own test.
                 if (!list.empty() && list.size() == c->mqtt.hosts.size() &&
                     list.size() <= std::size_t(kMaxBrokers))
                     return true;
                 *why = "must list 1 to " + std::to_string(kMaxBrokers) +
                        " brokers as \"host\" or \"host:port\" ([address]:port for IPv6)";
                 return false;
             },
             HomeRestart::kOnValue},
            {"mqtt", "port", ValueType::kInteger,
             [](Config *c, const toml::node &v, std::string *why) {
                 // The test uses the 64-bit number, so one that merely narrows to a valid port is
                 // still refused. Port 0 is refused as well, which leaves 0 free to mean that no
                 // port was given; CheckMqtt relies on that.
                 int64_t port = *v.value<int64_t>();
                 c->mqtt.port = int(port);
                 if (port >= 1 && port <= 65535)
                     return true;
                 *why = "must be 1 to 65535";
                 return false;
             },
             HomeRestart::kOnValue},
            {"mqtt", "username", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 c->mqtt.username = Text(v);
                 // An empty name is refused, so CheckMqtt can take an empty username to mean a
                 // missing key when password_file is given.
                 if (!c->mqtt.username.empty() && c->mqtt.username.size() < 200)
                     return true;
                 *why = "must be 1 to 199 bytes";
                 return false;
             },
             HomeRestart::kOnValue},
            {"mqtt", "password_file", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StorePath(&c->mqtt.password_file, v, why);
             },
             HomeRestart::kOnValue},
            {"mqtt", "tls_ca_file", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StorePath(&c->mqtt.tls_ca_file, v, why);
             },
             HomeRestart::kOnValue},
            {"mqtt", "client_id", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 c->mqtt.client_id = Text(v);
                 if (IsValidDeviceId(c->mqtt.client_id.c_str()))
                     return true;
                 *why = "must be 1 to 64 of A-Z, a-z, 0-9, _ and -";
                 return false;
             },
             HomeRestart::kOnValue},
            {"mqtt", "topic_prefix", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 // Unlike discovery_prefix, this prefix may not be empty. Whether the topics built
                 // from it stay short enough depends on device_id too, and is checked in
                 // CheckMqtt.
                 return StorePrefix(&c->mqtt.topic_prefix, v, false, why);
             },
             HomeRestart::kOnValue},
            {"mqtt", "device_id", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 c->mqtt.device_id = Text(v);
                 if (IsValidDeviceId(c->mqtt.device_id.c_str()))
                     return true;
                 *why = "must be 1 to 64 of A-Z, a-z, 0-9, _ and -";
                 return false;
             },
             HomeRestart::kOnValue},
            {"mqtt", "discovery_prefix", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StorePrefix(&c->mqtt.discovery_prefix, v, true, why);
             },
             HomeRestart::kOnValue},
            {"mqtt", "stale_after", ValueType::kNumber,
             [](Config *c, const toml::node &v, std::string *why) {
                 c->mqtt.stale_after = Number(v);
                 if (c->mqtt.stale_after >= 1 && c->mqtt.stale_after <= 86400)
                     return true;
                 *why = "must be 1 to 86400 seconds";
                 return false;
             },
             HomeRestart::kOnValue},
            {"mqtt", "react", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 std::string text = Text(v);
                 // Anything but "input" sets the flag to false, and the test below then refuses
                 // every text other than the two known words. A misspelt word therefore stops the
                 // load instead of quietly choosing the period.
                 c->mqtt.react_to_input = text == "input";
                 if (text == "input" || text == "period")
                     return true;
                 *why = "must be \"period\" or \"input\"";
                 return false;
             },
             HomeRestart::kOnValue},
            {"mqtt", "dead_band", ValueType::kNumber,
             [](Config *c, const toml::node &v, std::string *why) {
                 c->mqtt.dead_band = Number(v);
                 if (c->mqtt.dead_band >= 0 && c->mqtt.dead_band <= 50)
                     return true;
                 *why = "must be 0 to 50 (degrees F, or percent of humidity)";
                 return false;
             },
             HomeRestart::kOnValue},

            {"metrics", "listen", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 c->metrics_listen = Text(v);
                 // The address is parsed only to find out whether it is valid. The host and port
                 // are dropped, and the configuration keeps the text as it was written.
                 char host[64];
                 int port;
                 if (ParseListenAddress(c->metrics_listen.c_str(), host, sizeof host, &port))
                     return true;
                 *why =
                     "must be a numeric address and a port, such as 127.0.0.1:9101 or [::1]:9101";
                 return false;
             },
             HomeRestart::kOnValue},
            {"metrics", "token_file", ValueType::kString,
             [](Config *c, const toml::node &v, std::string *why) {
                 return StorePath(&c->metrics_token_file, v, why);
             },
             HomeRestart::kOnValue},
};

// Gives the words that follow "must be " in a type fault, so each ends up in the middle of a
// message.
const char *TypeName(ValueType type)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // new ValueType here and in HasType. The return after the switch covers a value outside the
    // enumerators.
    switch (type) {
    case ValueType::kNumber:
        return "a number";
    case ValueType::kInteger:
        return "a whole number";
    case ValueType::kString:
        return "a string";
    case ValueType::kPairs:
        return "an array of [pwm, rpm] pairs";
    case ValueType::kStrings:
        return "an array of strings";
    }
    return "";
}

// Guards the stores, which dereference toml++'s optionals unchecked. A kInteger key refuses 128.0,
// while a kNumber key takes both 128 and 128.0. For the two array types only the outer array is
// tested, and the elements are left to the store function.
bool HasType(const toml::node &value, ValueType type)
{
    switch (type) {
    case ValueType::kNumber:
        return value.is_number();
    case ValueType::kInteger:
        return value.is_integer();
    case ValueType::kString:
        return value.is_string();
    case ValueType::kPairs:
    case ValueType::kStrings:
        return value.is_array();
    }
    return false;
}

// A NUL would cut the text wherever it is handed on as a C string.
bool HoldsNul(const toml::node &value)
{
    return value.is_string() && value.value<std::string_view>()->find('\0') != std::string::npos;
}

// The message every fault ends as: file, line, key, what is wrong.
std::string ConfigFault(const char *path, int line, const std::string &key, const std::string &text)
{
    return std::string(path) + ":" + std::to_string(line) + ": " + key + ": " + text;
}

// Gives "fan.pwm" for a key in a section and the bare "period" at the top level, where the section
// is the empty string. The same names are used in messages and in home_keys.
std::string KeyName(const char *section, std::string_view key)
{
    return *section ? std::string(section) + "." + std::string(key) : std::string(key);
}

int LineOf(const toml::node &node)
{
    return int(node.source().begin.line);
}

// A key whose change restarts the home module, as given, in the text that SameHomeConfig
// compares: its name, and its value unless only its presence counts. A key given with its
// default counts as a change from one left out, which at worst reconnects once more.
void NoteHomeKey(HomeRestart home, const std::string &name, const toml::node &value, Config *config)
{
    // Keys that cannot affect the home module leave no trace, so changing period, for example,
    // does not make two configurations differ in SameHomeConfig.
    if (home == HomeRestart::kNo)
        return;
    // Stays empty when only presence counts, so fan.tach is noted as "fan.tach=" whatever its
    // value. For a string such as a topic, the text itself follows the equals sign.
    std::string shown;
    if (home == HomeRestart::kOnValue && value.is_string())
        shown = Text(value);
    else if (home == HomeRestart::kOnValue) {
        char number[32];
        // Seventeen significant digits are enough to tell any two doubles apart, so even the
        // smallest change of a number shows in the text. An integer key goes through Number as
        // well, so 5 and 5.0 are noted alike.
        std::snprintf(number, sizeof number, "%.17g", Number(value));
        shown = number;
    }
    config->home_keys += name + "=" + shown + "\n";
}

// Stores every key of one table, refusing keys the table of keys does not list.
bool StoreKeys(const char *section, const toml::table &table, const char *path, Config *config,
               std::string *error)
{
    // Stays null for the top level and for sections other than the two sensors, which switches off
    // the search of the sensor keys below.
    const SensorSection *sensor_section = nullptr;
    for (const SensorSection &candidate : kSensorSections)
        if (std::strcmp(candidate.name, section) == 0)
            sensor_section = &candidate;
    for (auto &&[key, value] : table) {
        // The keys of [temperature] and [humidity] stand only in kSensorKeys and the others only
        // in kKeys, so at most one of row and sensor_row is found. The code below takes sensor_row
        // whenever row is null, which needs this to stay so.
        const KeyRow *row = nullptr;
        for (const KeyRow &candidate : kKeys)
            if (std::strcmp(candidate.section, section) == 0 && key.str() == candidate.key)
                row = &candidate;
        const SensorKeyRow *sensor_row = nullptr;
        for (const SensorKeyRow &candidate : kSensorKeys)
            if (sensor_section && key.str() == candidate.key &&
                (sensor_section->has_unit || !candidate.unit_only))
                sensor_row = &candidate;
        if (!row && !sensor_row) {
            // At the top level, the sections are handled by the caller.
            if (!*section) {
                bool is_section = false;
                for (const SectionRow &known : kSections)
                    is_section = is_section || key.str() == known.name;
                // A section's name is passed over whatever its value is: "mqtt = 3" is skipped
                // here, and ParseConfig then reports that it must be a section.
                if (is_section)
                    continue;
            }
            *error = ConfigFault(path, LineOf(value), KeyName(section, key.str()),
                                 value.is_table() && !*section ? "unknown section" : "unknown key");
            return false;
        }
        std::string why;
        ValueType type = row ? row->type : sensor_row->type;
        // Must come before the store function is called, since that unwraps the value without
        // testing its type.
        if (!HasType(value, type)) {
            *error = ConfigFault(path, LineOf(value), KeyName(section, key.str()),
                                 std::string("must be ") + TypeName(type));
            return false;
        }
        if (HoldsNul(value)) {
            *error = ConfigFault(path, LineOf(value), KeyName(section, key.str()),
                                 "must not hold a NUL character (\\u0000)");
            return false;
        }
        // The member pointer picks config->temperature or config->humidity. sensor_section cannot
        // be null in the second case, because a sensor row is only found when it is set.
        bool stored = row ? row->store(config, value, &why)
                          : sensor_row->store(&(config->*sensor_section->sensor), *sensor_section,
                                              value, &why);
        if (!stored) {
            *error = ConfigFault(path, LineOf(value), KeyName(section, key.str()), why);
            return false;
        }
        // Runs only for a value that has been accepted. toml++ keeps a table sorted by key, so
        // reordering the lines within a section does not change home_keys.
        NoteHomeKey(row ? row->home : sensor_row->home, KeyName(section, key.str()), value, config);
    }
    return true;
}

// A sensor is either a hwmon device's input or a file.
bool CheckSensor(const char *name, SensorConfig *sensor, const char *path, std::string *error)
{
    // Any one of the three keys marks the sensor as a hwmon sensor, so a device given alone is
    // reported below as lacking hwmon, and a device next to a file as a conflict.
    bool hwmon = !sensor->hwmon.empty() || !sensor->input.empty() || !sensor->device.empty();
    bool file = !sensor->file.empty();
    bool mqtt = !sensor->mqtt_topic.empty();
    // Counts the kinds of source. A hwmon name together with a file makes 2 and is refused, naming
    // .file; if an MQTT topic is among them, .mqtt_topic is named. None at all passes this test
    // and is caught by the next.
    if (int(hwmon) + int(file) + int(mqtt) > 1) {
        *error =
            ConfigFault(path, sensor->line, std::string(name) + (mqtt ? ".mqtt_topic" : ".file"),
                        "give either hwmon and input, or file, or mqtt_topic");
        return false;
    }
    // With no file and no topic, the sensor must be a complete hwmon one. hwmon is named first, so
    // an empty section is told about hwmon and, once that is given, about input.
    if (!file && !mqtt && (sensor->hwmon.empty() || sensor->input.empty())) {
        *error = ConfigFault(path, sensor->line,
                             std::string(name) + (sensor->hwmon.empty() ? ".hwmon" : ".input"),
                             "missing key: give hwmon and input, or file, or mqtt_topic");
        return false;
    }
    if (sensor->has_unit && !file && !mqtt) {
        *error = ConfigFault(path, sensor->line, std::string(name) + ".unit",
                             "applies only to a file or an MQTT topic");
        return false;
    }
    // file_unit serves the topic as well as the file, but millidegrees are taken only from a file.
    if (sensor->has_unit && mqtt && sensor->file_unit == Unit::kMilliCelsius) {
        *error = ConfigFault(path, sensor->line, std::string(name) + ".unit",
                             "must be \"C\" or \"F\" for an MQTT topic");
        return false;
    }
    if (!sensor->json_key.empty() && !mqtt) {
        *error = ConfigFault(path, sensor->line, std::string(name) + ".json_key",
                             "applies only to an MQTT topic");
        return false;
    }
    // The tests above leave exactly one source, so the order of this choice does not matter. The
    // fall-through to kHwmon is right because a sensor without file and topic has proved to have
    // hwmon and input.
    sensor->kind = mqtt ? SourceKind::kMqtt : file ? SourceKind::kFile : SourceKind::kHwmon;
    return true;
}

// Below this pwm (20 % duty) a fan may well stand still; a safe speed there that nothing shows
// to turn the fan is warned about.
constexpr int kLowSafePwm = 51;

// max_pwm is the speed of every fault, so it must turn the fan: refused where pwm 0, start_pwm
// or the map shows that it would not; warned about where nothing tells, as the tach then
// reports a stall at max_pwm.
bool CheckSafeSpeed(const FanConfig &fan, const char *path, std::vector<std::string> *warnings,
                    std::string *error)
{
    int max_pwm = fan.limits.max_pwm;
    if (max_pwm == 0) {
        *error = ConfigFault(path, fan.line, "fan.max_pwm",
                             "must be above 0: it is the safe speed, and pwm 0 stops the fan");
        return false;
    }
    // Asked of the map at max_pwm itself. With the map [[0, 0], [60, 0], [255, 1800]] and max_pwm
    // 60, the table's own point gives 0 rpm, so the load fails.
    if (fan.map.count > 0 && RpmForPwm(fan.map, float(max_pwm)) <= 0) {
        *error = ConfigFault(path, fan.line, "fan.max_pwm",
                             "the map gives 0 rpm at max_pwm " + std::to_string(max_pwm) +
                                 ": the safe speed would leave the fan standing");
        return false;
    }
    // Only a warning, as nothing here proves that the fan stands still. Either start_pwm or a map
    // silences it, and so does a max_pwm of 51 or more.
    if (!fan.has_start_pwm && fan.map.count == 0 && max_pwm < kLowSafePwm)
        warnings->push_back(ConfigFault(
            path, fan.line, "fan.max_pwm",
            "allowed, but neither start_pwm nor map shows that the fan turns at the safe speed " +
                std::to_string(max_pwm) +
                "; if it does not, the tach reports a stall that max_pwm cannot end (give "
                "start_pwm or a map)"));
    return true;
}

// Checks one fan and completes it: start_pwm is filled in here, so the limits are not final before
// this has run. ParseConfig calls it for the first fan and CheckMoreFans for the others.
bool CheckFan(FanConfig *fan, const char *path, std::vector<std::string> *warnings,
              std::string *error)
{
    bool mqtt = !fan->mqtt_percentage_topic.empty() || !fan->mqtt_rpm_topic.empty();
    bool hwmon = !fan->hwmon.empty() || !fan->pwm.empty() || !fan->tach.empty();
    const char *missing = fan->hwmon.empty() ? "fan.hwmon" : fan->pwm.empty() ? "fan.pwm" : nullptr;
    // A fan driven only by MQTT topics needs no hwmon keys. As soon as one of hwmon, pwm or tach
    // is given, hwmon and pwm are both required, topics or not.
    if (mqtt && !hwmon)
        missing = nullptr;
    if (missing) {
        *error = ConfigFault(path, fan->line, missing, "missing key");
        return false;
    }
    // Must come before the limits are compared. With min_pwm 40 and no start_pwm, start_pwm
    // becomes 40 and satisfies the lower bound by itself, leaving only max_pwm to be tested.
    if (!fan->has_start_pwm)
        fan->limits.start_pwm = fan->limits.min_pwm;
    const FanLimits &limits = fan->limits;
    if (limits.min_pwm > limits.max_pwm || limits.start_pwm < limits.min_pwm ||
        limits.start_pwm > limits.max_pwm) {
        *error =
            ConfigFault(path, fan->line, "fan.max_pwm", "needs min_pwm <= start_pwm <= max_pwm");
        return false;
    }
    // Without a tach the speed cannot be read back, so the map has to tell which pwm gives which
    // speed. A fan driven only over MQTT is exempt.
    if (hwmon && fan->tach.empty() && fan->map.count == 0) {
        *error =
            ConfigFault(path, fan->line, "fan.map", "missing key: a fan without tach needs a map");
        return false;
    }
    // The safe speed is a pwm value, so it is judged only for a fan that has a hwmon side.
    return !hwmon || CheckSafeSpeed(*fan, path, warnings, error);
}

// Each [[fan]] entry is read with the [fan] section's rows: the first becomes fan, the others
// more_fans.
bool StoreFanArray(const toml::array &array, const char *path, Config *config, std::string *error)
{
    if (array.empty() || !array.is_array_of_tables()) {
        *error = ConfigFault(path, LineOf(array), "fan",
                             "must be a section or one or more [[fan]] entries");
        return false;
    }
    for (std::size_t i = 0; i < array.size(); i++) {
        // A fresh Config for each entry keeps the keys of one fan from leaking into the next: a
        // start_pwm given for the first fan must not count as given for the second. Only the fan
        // and home_keys are taken from it.
        Config entry;
        if (!StoreKeys("fan", *array[i].as_table(), path, &entry, error))
            return false;
        entry.fan.line = LineOf(array[i]);
        // The keys that restart the home module count wherever they are given.
        config->home_keys += entry.home_keys;
        // The fan listed first fills config->fan, which CheckMqtt reads, so reordering the entries
        // changes which fan may hold the MQTT keys.
        if (i == 0)
            config->fan = entry.fan;
        else
            config->more_fans.push_back(entry.fan);
    }
    return true;
}

// The fans after the first are hwmon fans with their own limits; the MQTT keys and Home
// Assistant's fan belong to the first, and no two fans share a pwm attribute.
bool CheckMoreFans(Config *config, const char *path, std::string *error)
{
    for (FanConfig &fan : config->more_fans) {
        // Picks the first of the four keys that only the first fan may hold, to name it in the
        // message. The flags are used for the rpm keys because 0 is a valid rpm.
        const char *first_only = !fan.mqtt_percentage_topic.empty() ? "fan.mqtt_percentage_topic"
                                 : !fan.mqtt_rpm_topic.empty()      ? "fan.mqtt_rpm_topic"
                                 : fan.has_rpm_at_0                 ? "fan.rpm_at_0"
                                 : fan.has_rpm_at_100               ? "fan.rpm_at_100"
                                                                    : nullptr;
        if (first_only) {
            *error = ConfigFault(path, fan.line, first_only,
                                 "applies only to the first [[fan]], the one MQTT shows");
            return false;
        }
        // With the topics refused just above, CheckFan insists on hwmon and pwm for these fans.
        // Their names are therefore never empty, and none can match a first fan that has MQTT
        // topics only.
        if (!CheckFan(&fan, path, &config->warnings, error))
            return false;
    }
    // Holds pointers into config and more_fans, so more_fans must not grow while the list is in
    // use.
    std::vector<const FanConfig *> fans = {&config->fan};
    for (const FanConfig &fan : config->more_fans)
        fans.push_back(&fan);
    // Compares each fan with those before it, so every pair is seen once: for three fans 1 with 0,
    // then 2 with 0 and 2 with 1. The fault is reported at the later fan and mentions the line of
    // the earlier one.
    for (std::size_t i = 1; i < fans.size(); i++)
        for (std::size_t j = 0; j < i; j++)
            if (fans[i]->hwmon == fans[j]->hwmon && fans[i]->device == fans[j]->device &&
                fans[i]->pwm == fans[j]->pwm) {
                *error = ConfigFault(path, fans[i]->line, "fan.pwm",
                                     "the [[fan]] at line " + std::to_string(fans[j]->line) +
                                         " drives the same pwm attribute");
                return false;
            }
    return true;
}

// The rules between [mqtt] and the MQTT keys of the other sections.
bool CheckMqtt(Config *config, const char *path, std::string *error)
{
    MqttConfig &mqtt = config->mqtt;
    const FanConfig &fan = config->fan;
    const char *needs = !config->temperature.mqtt_topic.empty() ? "temperature.mqtt_topic"
                        : !config->humidity.mqtt_topic.empty()  ? "humidity.mqtt_topic"
                        : !fan.mqtt_percentage_topic.empty()    ? "fan.mqtt_percentage_topic"
                        : !fan.mqtt_rpm_topic.empty()           ? "fan.mqtt_rpm_topic"
                                                                : nullptr;
    // Without [mqtt] a key that needs a broker is a fault, reported at the line of its own
    // section. Otherwise there is nothing more to check or fill in.
    if (!mqtt.enabled) {
        if (!needs)
            return true;
        // The first letter tells the section, since the names above begin with temperature,
        // humidity or fan. A name from another section added above would need its own case here.
        int line = needs[0] == 'f'   ? fan.line
                   : needs[0] == 'h' ? config->humidity.line
                                     : config->temperature.line;
        *error = ConfigFault(path, line, needs, "needs the [mqtt] section");
        return false;
    }
    const char *missing = mqtt.host.empty() && mqtt.hosts.empty() ? "mqtt.host"
                          : mqtt.device_id.empty()                ? "mqtt.device_id"
                                                                  : nullptr;
    if (missing) {
        *error = ConfigFault(path, mqtt.line, missing, "missing key (or hosts)");
        return false;
    }
    // Must stay ahead of the code that copies the first broker into host, after which a
    // configuration with hosts has both fields filled.
    if (!mqtt.host.empty() && !mqtt.hosts.empty()) {
        *error = ConfigFault(path, mqtt.line, "mqtt.hosts", "give either host or hosts");
        return false;
    }
    if (!mqtt.password_file.empty() && mqtt.username.empty()) {
        *error = ConfigFault(path, mqtt.line, "mqtt.username",
                             "missing key: password_file needs a username");
        return false;
    }
    bool scale = fan.has_rpm_at_0 && fan.has_rpm_at_100;
    if ((fan.has_rpm_at_0 || fan.has_rpm_at_100) && !scale) {
        *error = ConfigFault(path, fan.line, fan.has_rpm_at_0 ? "fan.rpm_at_100" : "fan.rpm_at_0",
                             "missing key: give both rpm_at_0 and rpm_at_100");
        return false;
    }
    // A percentage can only be turned into a speed when both ends of the scale are known. An empty
    // discovery_prefix and no mqtt_percentage_topic avoid the need.
    if (!scale && (!fan.mqtt_percentage_topic.empty() || !mqtt.discovery_prefix.empty())) {
        *error = ConfigFault(
            path, fan.line, "fan.rpm_at_0",
            "missing key: the fan's percentage (mqtt_percentage_topic, Home Assistant's fan) "
            "needs rpm_at_0 and rpm_at_100");
        return false;
    }
    if (scale && fan.rpm_at_0 >= fan.rpm_at_100) {
        *error = ConfigFault(path, fan.line, "fan.rpm_at_100", "must be above rpm_at_0");
        return false;
    }
    // 0 means that no port was given: 8883 is the usual port for MQTT over TLS and 1883 the one
    // without. This has to be settled before the broker list is built, because entries without a
    // port take it.
    if (mqtt.port == 0)
        mqtt.port = mqtt.tls_ca_file.empty() ? 1883 : 8883;
    // The list in order, each without a port on the section's port; host and port name the first.
    mqtt.brokers.clear();
    if (mqtt.hosts.empty())
        mqtt.brokers.push_back({mqtt.host, mqtt.port});
    // With hosts "a" and "b:1884", no port and no tls_ca_file, the list becomes a on 1883 and b on
    // 1884. The result of the parse is not tested, because each entry passed the same parser when
    // the key was stored.
    for (const std::string &entry : mqtt.hosts) {
        MqttBroker broker;
        ParseBrokerAddress(entry, mqtt.port, &broker.host, &broker.port);
        mqtt.brokers.push_back(broker);
    }
    mqtt.host = mqtt.brokers[0].host;
    mqtt.port = mqtt.brokers[0].port;
    if (mqtt.client_id.empty()) {
        // The buffer starts out zeroed and gethostname is given one byte less than it holds, so
        // the name is terminated even if it is cut or the call fails. In the last case it is
        // empty.
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        char id[kDefaultClientIdBytes];
        DefaultClientId(host, mqtt.device_id.c_str(), id);
        mqtt.client_id = id;
    }
    // The topics are built only to learn whether they fit, and are then dropped. The client id and
    // the broker list are already in place by now, so this is the last thing that can fail.
    MqttTopics topics;
    if (!MakeMqttTopics(mqtt.topic_prefix.c_str(), mqtt.device_id.c_str(),
                        mqtt.discovery_prefix.c_str(), &topics)) {
        *error =
            ConfigFault(path, mqtt.line, "mqtt.topic_prefix", "makes topics longer than 255 bytes");
        return false;
    }
    return true;
}

// The largest configuration read; a larger file is refused, never read in part.
constexpr std::size_t kMaxConfigBytes = 1 << 20;
// 65536 bytes, a sixteenth of the limit for a configuration, as such a file holds a single table
// of at most kMaxMapPoints pairs.
constexpr std::size_t kMaxMapFileBytes = 1 << 16;

// Parses TOML text, first refusing the bytes that this toml++ cannot read safely.
bool ParseToml(const std::string &text, const char *path, toml::table *root, std::string *error)
{
    TomlGuardFault fault;
    // Has to run before toml::parse, which is not given a text that fails this test. The fault's
    // line goes into the message, just as for a syntax error.
    if (!CheckTomlBytes(text, &fault)) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x", fault.byte);
        *error = std::string(path) + ":" + std::to_string(fault.line) +
                 ": syntax: non-ASCII byte " + byte + " " + fault.where +
                 " (TOML allows other characters only in quoted strings " + "and comments)";
        return false;
    }
    // toml++ reports a syntax error by throwing parse_error. It is turned into the file and line
    // form here, so that callers have only false and a message to deal with.
    try {
        *root = toml::parse(text, std::string_view(path));
    } catch (const toml::parse_error &failure) {
        *error = std::string(path) + ":" + std::to_string(failure.source().begin.line) +
                 ": syntax: " + std::string(failure.description());
        return false;
    }
    return true;
}

} // namespace

// Starts from the instance's defaults, so whatever config held before is lost even when this
// fails. On false config may be filled in part and must not be used; the message then describes
// the first fault found.
bool ParseConfig(const std::string &text, const char *path, Config *config, std::string *error,
                 const std::string &instance)
{
    *config = DefaultConfig(instance);
    config->path = path;
    toml::table root;
    if (!ParseToml(text, path, &root, error))
        return false;
    // The top level goes first, so a misspelt section name is reported as unknown before the
    // section it was meant to be is reported as missing.
    if (!StoreKeys("", root, path, config, error))
        return false;
    // A missing section is reported at the file's last line, where it would be added.
    int last_line = std::max(1, int(std::count(text.begin(), text.end(), '\n')));
    for (const SectionRow &section : kSections) {
        const toml::node *node = root.get(section.name);
        if (!node) {
            if (!section.required)
                continue;
            *error = ConfigFault(path, last_line, std::string("[") + section.name + "]",
                                 "missing section");
            return false;
        }
        // Only fan may be an array. [[mqtt]] falls through to the next test and is refused as not
        // being a section. StoreFanArray sets each fan's line itself, so the rest of the loop can
        // be skipped.
        if (node->is_array() && std::strcmp(section.name, "fan") == 0) {
            if (!StoreFanArray(*node->as_array(), path, config, error))
                return false;
            continue;
        }
        if (!node->is_table()) {
            *error = ConfigFault(path, LineOf(*node), section.name, "must be a section");
            return false;
        }
        if (!StoreKeys(section.name, *node->as_table(), path, config, error))
            return false;
        // The marker makes the bare presence of the section count: adding an empty [metrics]
        // contributes no key, but still changes home_keys.
        if (section.restarts_home)
            config->home_keys += std::string("[") + section.name + "]\n";
        if (std::strcmp(section.name, "fan") == 0)
            config->fan.line = LineOf(*node);
    }
    // Neither pointer can be null, because the loop has returned already if one of these required
    // sections was missing. The lines must be set before CheckSensor runs, which puts them in its
    // messages.
    config->temperature.line = LineOf(*root.get("temperature"));
    config->humidity.line = LineOf(*root.get("humidity"));
    // An empty listen means that the key was not given, so a [metrics] section alone turns the
    // listener on at the default address, while no section leaves the field empty.
    if (root.get("metrics") && config->metrics_listen.empty())
        config->metrics_listen = kDefaultMetricsListen;
    if (const toml::node *mqtt = root.get("mqtt")) {
        config->mqtt.enabled = true;
        config->mqtt.line = LineOf(*mqtt);
    }
    // Stops at the first fault, so the error holds a single message. CheckMqtt comes last and
    // reads the first fan after CheckFan has passed it.
    return CheckSensor("temperature", &config->temperature, path, error) &&
           CheckSensor("humidity", &config->humidity, path, error) &&
           CheckFan(&config->fan, path, &config->warnings, error) &&
           CheckMoreFans(config, path, error) && CheckMqtt(config, path, error);
}

// At least 1, since the first fan is stored apart from the others.
int FanCount(const Config &config)
{
    return 1 + int(config.more_fans.size());
}

// A copy in which the chosen fan takes the place of the first and no others remain, with
// everything else shared by the fans kept. index runs from 0 to FanCount - 1 and is not tested;
// with three fans, index 2 takes more_fans[1].
Config ConfigOfFan(const Config &config, int index)
{
    Config one = config;
    if (index > 0)
        one.fan = config.more_fans[std::size_t(index - 1)];
    one.more_fans.clear();
    return one;
}

// Reads the file if it is a regular file that only its owner and root may write.
static bool ReadTrustedFile(const char *path, std::string *text, std::string *error)
{
    char why[512];
    int fd = OpenRegularFile(path, 0, why, sizeof why);
    if (fd < 0) {
        *error = why;
        return false;
    }
    // Looks at the open descriptor and not at the path, so the mode belongs to the very file that
    // is read below, even if the path is replaced in between.
    struct stat info;
    fstat(fd, &info);
    // The file decides which fan files are written, so only its owner and root may change it.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        close(fd);
        char mode[8];
        // The mask drops the file type and keeps the permission bits, so a regular file of mode
        // 0100664 is shown as 0664 and blamed on its group. With 0666 the message says anyone, and
        // 0644 never gets here.
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        *error = std::string(path) + ": refused: the file is writable by " +
                 ((info.st_mode & S_IWOTH) ? "anyone" : "its group") + " (mode " + mode +
                 "); only its owner and root may write it (chmod go-w)";
        return false;
    }
    // The result is held until the descriptor is closed, so a failed read does not leak it.
    bool ok = ReadAllBounded(fd, path, kMaxConfigBytes, text, error);
    close(fd);
    return ok;
}

// A path key of the file at path where it still parses and only its owner or root may write
// it, else fallback: what --restore uses when the configuration is not valid.
static std::string PathKeyForRestore(const char *path, const char *key, const std::string &fallback)
{
    std::string text, error, value;
    toml::table root;
    // Parses only the TOML and does not call ParseConfig, so a missing [fan] section or a bad
    // limit does not hide the key. The message is thrown away, as the fallback is the answer to
    // every fault.
    if (!ReadTrustedFile(path, &text, &error) || !ParseToml(text, path, &root, &error))
        return fallback;
    const toml::node *node = root.get(key);
    // The tests run in this order because HoldsNul and StorePath come to bear only on a string. A
    // relative path such as "run/fan" fails StorePath and gives the fallback.
    if (node && node->is_string() && !HoldsNul(*node) && StorePath(&value, *node, &error))
        return value;
    return fallback;
}

// The fallback depends on the instance, so it has to be the same instance name that the
// configuration was loaded with.
std::string StateDirForRestore(const char *path, const std::string &instance)
{
    return PathKeyForRestore(path, "state_dir", DefaultConfig(instance).state_dir);
}

std::string HwmonRootForRestore(const char *path)
{
    // The fallback is the member's plain default and, unlike the one for state_dir, does not
    // depend on an instance.
    return PathKeyForRestore(path, "hwmon_root", Config().hwmon_root);
}

// Compares the collected text and not the fields, so a key counts only if its row names a
// HomeRestart other than kNo. A key left at kNo by mistake would change without this noticing.
bool SameHomeConfig(const Config &a, const Config &b)
{
    return a.home_keys == b.home_keys;
}

// If the file cannot be read, config is left untouched; if its text is refused, config has already
// been overwritten. A reload that wants to keep its running configuration should load into a
// separate Config.
bool LoadConfig(const char *path, Config *config, std::string *error, const std::string &instance)
{
    std::string text;
    return ReadTrustedFile(path, &text, error) && ParseConfig(text, path, config, error, instance);
}

bool LoadMapFile(const std::string &path, PwmMap *map, bool *missing, std::string *error)
{
    *missing = false;
    std::string text;
    char why[512];
    int fd = OpenRegularFile(path.c_str(), 0, why, sizeof why);
    // Relies on OpenRegularFile leaving errno as the failed open set it, and reads it before the
    // string assignment can disturb it. Only ENOENT counts as missing, so a file that exists but
    // cannot be opened is told apart from a table never stored.
    if (fd < 0) {
        *missing = errno == ENOENT;
        *error = why;
        return false;
    }
    bool read = ReadAllBounded(fd, path.c_str(), kMaxMapFileBytes, &text, error);
    close(fd);
    toml::table root;
    // ParseToml is skipped after a failed read, which keeps the message of the read. missing stays
    // false from here on, since the file exists.
    if (!read || !ParseToml(text, path.c_str(), &root, error))
        return false;
    const toml::node *node = root.get("map");
    std::string why_not = "missing key";
    // Any second key makes root.size() differ from 1, so the file is refused before the map is
    // touched. StoreMap replaces the text of why_not when the points themselves are at fault, and
    // until then it says that the key is missing.
    if (node && node->is_array() && root.size() == 1 && StoreMap(map, *node, &why_not))
        return true;
    *error = path + ":" + std::to_string(node ? LineOf(*node) : 1) + ": map: " + why_not;
    return false;
}
