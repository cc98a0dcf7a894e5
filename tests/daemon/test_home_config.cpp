// The configuration's MQTT and metrics keys: what a valid file gives, and each mistake as an
// error that names the file, the line and the key.
#include <gtest/gtest.h>

#include <string>

#include "config.h"

namespace
{

// Sensors on one zigbee2mqtt topic, a fan on MQTT, a broker; each case changes a line.
const char kBase[] = "[temperature]\n"                         // 1
                     "mqtt_topic = \"zigbee2mqtt/bathroom\"\n" // 2
                     "json_key = \"temperature\"\n"            // 3
                     "[humidity]\n"                            // 4
                     "mqtt_topic = \"zigbee2mqtt/bathroom\"\n" // 5
                     "json_key = \"humidity\"\n"               // 6
                     "[fan]\n"                                 // 7
                     "mqtt_percentage_topic = \"plug/fan\"\n"  // 8
                     "rpm_at_0 = 0\n"                          // 9
                     "rpm_at_100 = 1250\n"                     // 10
                     "[mqtt]\n"                                // 11
                     "host = \"127.0.0.1\"\n"                  // 12
                     "device_id = \"bathroom\"\n";             // 13

// Only the first occurrence changes, so a pattern that appears twice in kBase, such as the
// zigbee2mqtt topic, needs a neighbouring line to pick the right one. The text is taken by value,
// which leaves the caller's string as it was.
std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE does not stop the function, and replace would throw at npos, so a pattern that is
    // not found returns the text unchanged after recording the failure.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace

// Each variant is built from kBase, not from the variant before it, but all are parsed into the
// same Config object, so a parse has to set the checked fields whatever the object held earlier.
TEST(HomeConfig, AValidFileGetsItsDefaults)
{
    Config config;
    std::string error;
    ASSERT_TRUE(ParseConfig(kBase, "/etc/f.toml", &config, &error)) << error;
    EXPECT_EQ(config.temperature.kind, SourceKind::kMqtt);
    EXPECT_EQ(config.humidity.json_key, "humidity");
    // The fan is described by its MQTT topic alone here, with no hwmon key.
    EXPECT_FALSE(config.fan.has_hwmon());
    EXPECT_TRUE(config.mqtt.enabled);
    EXPECT_EQ(config.mqtt.port, 1883);
    // The default is unique per host and room, within MQTT 3.1.1's 23 bytes.
    EXPECT_EQ(config.mqtt.client_id.size(), 23u);
    // The nine characters of "fuzzyfand" leave 14 of the 23 for the part that tells hosts and
    // rooms apart.
    EXPECT_EQ(config.mqtt.client_id.compare(0, 9, "fuzzyfand"), 0);
    EXPECT_EQ(config.mqtt.topic_prefix, "fuzzyfan");
    EXPECT_EQ(config.mqtt.discovery_prefix, "homeassistant");
    EXPECT_EQ(config.mqtt.stale_after, 300);
    EXPECT_EQ(config.fan.manual_timeout, 3600);
    EXPECT_TRUE(config.metrics_listen.empty());

    // An empty [metrics] section is enough to turn the listener on at its default address; without
    // the section metrics_listen stays empty, as checked just above.
    std::string metrics = Replace(kBase, "[mqtt]", "[metrics]\n[mqtt]");
    ASSERT_TRUE(ParseConfig(metrics, "/etc/f.toml", &config, &error)) << error;
    EXPECT_EQ(config.metrics_listen, "127.0.0.1:9101");
    EXPECT_TRUE(config.metrics_token_file.empty());
    // The replacement puts [mqtt] back last, because a TOML key belongs to the nearest header
    // above it: token_file has to follow [metrics], and host has to stay under [mqtt].
    std::string token =
        Replace(kBase, "[mqtt]", "[metrics]\ntoken_file = \"/etc/fuzzyfan/metrics-token\"\n[mqtt]");
    ASSERT_TRUE(ParseConfig(token, "/etc/f.toml", &config, &error)) << error;
    EXPECT_EQ(config.metrics_token_file, "/etc/fuzzyfan/metrics-token");

    // No port is written in this variant, so naming a CA file alone moves the default from 1883 to
    // 8883.
    std::string tls = Replace(kBase, "device_id", "tls_ca_file = \"/etc/ssl/ca.crt\"\ndevice_id");
    ASSERT_TRUE(ParseConfig(tls, "/etc/f.toml", &config, &error)) << error;
    EXPECT_EQ(config.mqtt.port, 8883);
}

TEST(HomeConfig, EachMistakeNamesFileLineAndKey)
{
    const struct {
        // A message that starts with the path pins file and line too; the others check only the
        // key and the reason, since they are looked up as a substring.
        const char *from, *to, *message;
    } cases[] = {
        {"[mqtt]\nhost = \"127.0.0.1\"\ndevice_id = \"bathroom\"\n", "",
         "/etc/f.toml:1: temperature.mqtt_topic: needs the [mqtt] section"},
        {"host = \"127.0.0.1\"\n", "", "/etc/f.toml:11: mqtt.host: missing key"},
        {"device_id = \"bathroom\"\n", "", "/etc/f.toml:11: mqtt.device_id: missing key"},
        {"json_key = \"temperature\"\n", "json_key = \"temperature\"\nunit = \"mC\"\n",
         "temperature.unit: must be \"C\" or \"F\" for an MQTT topic"},
        {"mqtt_topic = \"zigbee2mqtt/bathroom\"\njson_key = \"temperature\"",
         "file = \"/run/t\"\njson_key = \"temperature\"",
         "temperature.json_key: applies only to an MQTT topic"},
        {"\"zigbee2mqtt/bathroom\"\njson_key = \"temperature\"",
         "\"zigbee2mqtt/#\"\njson_key = \"temperature\"",
         "/etc/f.toml:2: temperature.mqtt_topic: must be an MQTT topic"},
        {"[humidity]\n", "[humidity]\nhwmon = \"sht3x\"\ninput = \"humidity1\"\n",
         "humidity.mqtt_topic: give either hwmon and input, or file, or mqtt_topic"},
        {"device_id", "password_file = \"/etc/fuzzyfan/mqtt-password\"\ndevice_id",
         "mqtt.username: missing key: password_file needs a username"},
        {"rpm_at_0 = 0\nrpm_at_100 = 1250\n", "", "fan.rpm_at_0: missing key"},
        {"rpm_at_100 = 1250", "rpm_at_100 = 0", "fan.rpm_at_100: must be above rpm_at_0"},
        {"host", "hots = \"x\"\nhost", "/etc/f.toml:12: mqtt.hots: unknown key"},
        {"host = \"127.0.0.1\"", "host = \"127.0.0.1\"\nport = 70000",
         "/etc/f.toml:13: mqtt.port: must be 1 to 65535"},
        {"host = \"127.0.0.1\"", "host = 1883", "/etc/f.toml:12: mqtt.host: must be a string"},
        {"device_id = \"bathroom\"", "device_id = \"bath room\"",
         "mqtt.device_id: must be 1 to 64 of"},
        {"[mqtt]", "[metrics]\nlisten = \"localhost:9101\"\n[mqtt]",
         "/etc/f.toml:12: metrics.listen: must be a numeric address and a port"},
        {"[mqtt]", "[metrics]\ntoken_file = \"metrics-token\"\n[mqtt]",
         "/etc/f.toml:12: metrics.token_file: must be an absolute path"},
        {"device_id", "stale_after = 0\ndevice_id", "mqtt.stale_after: must be 1 to 86400 seconds"},
    };
    // Config and error are new for each row, so a message left by an earlier row cannot satisfy a
    // later one.
    for (const auto &c : cases) {
        Config config;
        std::string error;
        EXPECT_FALSE(ParseConfig(Replace(kBase, c.from, c.to), "/etc/f.toml", &config, &error))
            << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos)
            << "wanted: " << c.message << "\ngot: " << error;
    }
}

// A reload keeps the MQTT link and /metrics unless a key that they read changes; the keys the
// loop alone reads, and the order of the lines, leave them running.
TEST(HomeConfig, AReloadRestartsTheHomeModuleOnlyWhereAKeyItReadsChanges)
{
    // The period key goes before [temperature] because a TOML key belongs to the root table only
    // ahead of the first header. The row that adds [metrics] changes no existing key, yet counts
    // as a change because the section's presence starts the listener. The hwmon row keeps the MQTT
    // topic and gives the fan a second output.
    const struct {
        const char *from, *to;
        bool same;
    } cases[] = {
        {"[fan]\n", "[fan]\nmax_rpm_change = 50\n", true},
        {"[temperature]\n", "period = 5\n[temperature]\n", true},
        {"host = \"127.0.0.1\"\ndevice_id = \"bathroom\"\n",
         "device_id = \"bathroom\"\nhost = \"127.0.0.1\"\n", true},
        {"host = \"127.0.0.1\"", "host = \"127.0.0.2\"", false},
        {"device_id = \"bathroom\"", "device_id = \"attic\"", false},
        {"[mqtt]\n", "[mqtt]\nstale_after = 60\n", false},
        {"[mqtt]\n", "[mqtt]\nusername = \"fan\"\n", false},
        {"json_key = \"humidity\"", "json_key = \"rh\"", false},
        {"zigbee2mqtt/bathroom\"\njson_key = \"temperature\"",
         "zigbee2mqtt/attic\"\njson_key = \"temperature\"", false},
        {"[temperature]\n", "[temperature]\nunit = \"F\"\n", false},
        {"rpm_at_100 = 1250", "rpm_at_100 = 1300", false},
        {"[fan]\n", "[fan]\nmanual_timeout = 60\n", false},
        {"device_id = \"bathroom\"\n", "device_id = \"bathroom\"\n[metrics]\n", false},
        {"[fan]\n", "[fan]\nhwmon = \"nct6775\"\npwm = \"pwm2\"\nmap = [[0, 0], [255, 1500]]\n",
         false},
    };
    Config base;
    std::string error;
    ASSERT_TRUE(ParseConfig(kBase, "/etc/f.toml", &base, &error)) << error;
    for (const auto &c : cases) {
        Config changed;
        // This has to be a fatal assertion: comparing a Config from a failed parse could give
        // "different" for the wrong reason and let a row pass.
        ASSERT_TRUE(ParseConfig(Replace(kBase, c.from, c.to), "/etc/f.toml", &changed, &error))
            << c.to << ": " << error;
        // The base is parsed once and stays untouched, so every row is measured against the same
        // kBase settings.
        EXPECT_EQ(SameHomeConfig(base, changed), c.same) << c.to;
    }
}
