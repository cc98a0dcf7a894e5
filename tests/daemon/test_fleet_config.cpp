// The fleet's configuration keys: a list of brokers in place of host, and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "config.h"

namespace
{

std::string WithBrokers(const std::string &mqtt_lines)
{
    return "[temperature]\nmqtt_topic = \"zigbee2mqtt/bathroom\"\njson_key = \"temperature\"\n"
           "[humidity]\nmqtt_topic = \"zigbee2mqtt/bathroom\"\njson_key = \"humidity\"\n"
           "[fan]\nmqtt_percentage_topic = \"plug/fan\"\nrpm_at_0 = 0\nrpm_at_100 = 1250\n"
           "[mqtt]\ndevice_id = \"bathroom\"\n" +
           mqtt_lines;
}

} // namespace

TEST(BrokerList, HostsAreTriedInTheirOrderWithTheSectionsPortWhereTheyGiveNone)
{
    const struct {
        const char *lines;
        std::vector<std::pair<std::string, int>> brokers;
    } cases[] = {
        {"host = \"broker\"\n", {{"broker", 1883}}},
        {"host = \"broker\"\ntls_ca_file = \"/etc/ca.crt\"\n", {{"broker", 8883}}},
        {"hosts = [\"a:8883\", \"b:8884\"]\n", {{"a", 8883}, {"b", 8884}}},
        {"hosts = [\"a\", \"192.0.2.7:1884\"]\nport = 1999\n", {{"a", 1999}, {"192.0.2.7", 1884}}},
        {"hosts = [\"[2001:db8::1]:8883\", \"[::1]\"]\n", {{"2001:db8::1", 8883}, {"::1", 1883}}},
    };
    for (const auto &c : cases) {
        Config config;
        std::string error;
        ASSERT_TRUE(ParseConfig(WithBrokers(c.lines), "/etc/f.toml", &config, &error)) << error;
        std::vector<std::pair<std::string, int>> got;
        // Copying into pairs lets one comparison cover hosts, ports, order and count.
        for (const MqttBroker &broker : config.mqtt.brokers)
            got.push_back({broker.host, broker.port});
        EXPECT_EQ(got, c.brokers) << c.lines;
        // The single host and port fields must mirror the first broker of the list, also when the
        // file uses hosts.
        EXPECT_EQ(config.mqtt.host, c.brokers[0].first);
        EXPECT_EQ(config.mqtt.port, c.brokers[0].second);
    }
}

// Ports 0, 65536 and an empty one are out of range, nine entries exceed the limit of 8, and an
// IPv6 address without brackets is refused because its colons cannot be told from a port
// separator.
TEST(BrokerList, RefusesAnEmptyOrBrokenListAndHostTogetherWithHosts)
{
    const struct {
        const char *lines;
        const char *error;
    } cases[] = {
        {"hosts = []\n", "/etc/f.toml:13: mqtt.hosts: must list 1 to 8 brokers"},
        {"hosts = [\"a:0\"]\n", "mqtt.hosts: must list"},
        {"hosts = [\"a:65536\"]\n", "mqtt.hosts: must list"},
        {"hosts = [\"a:\"]\n", "mqtt.hosts: must list"},
        {"hosts = [\"2001:db8::1\"]\n", "mqtt.hosts: must list"},
        {"hosts = [\"a b\"]\n", "mqtt.hosts: must list"},
        {"hosts = [1883]\n", "mqtt.hosts: must list"},
        {"hosts = [\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\"]\n",
         "mqtt.hosts: must list"},
        {"hosts = \"a:8883\"\n", "mqtt.hosts: must be an array of strings"},
        {"host = \"a\"\nhosts = [\"b\"]\n", "mqtt.hosts: give either host or hosts"},
        {"port = 1883\n", "mqtt.host: missing key"},
    };
    for (const auto &c : cases) {
        Config config;
        std::string error;
        EXPECT_FALSE(ParseConfig(WithBrokers(c.lines), "/etc/f.toml", &config, &error)) << c.lines;
        // The expected text is searched for within the error, so only the row that spells out the
        // path and line also checks those.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.lines << ": " << error;
    }
}

// The two rows with a dead_band out of range have no react key, so the range is checked even where
// the band would not be used.
TEST(ReactKeys, PeriodIsTheDefaultAndInputTakesADeadBandInRange)
{
    const struct {
        const char *lines;
        bool ok, react;
        double dead_band;
    } cases[] = {
        {"host = \"a\"\n", true, false, 0.5},
        {"host = \"a\"\nreact = \"input\"\n", true, true, 0.5},
        {"host = \"a\"\nreact = \"input\"\ndead_band = 2\n", true, true, 2},
        {"host = \"a\"\nreact = \"period\"\n", true, false, 0.5},
        {"host = \"a\"\nreact = \"always\"\n", false, false, 0},
        {"host = \"a\"\ndead_band = -1\n", false, false, 0},
        {"host = \"a\"\ndead_band = 51\n", false, false, 0},
    };
    for (const auto &c : cases) {
        Config config;
        std::string error;
        EXPECT_EQ(ParseConfig(WithBrokers(c.lines), "/etc/f.toml", &config, &error), c.ok)
            << c.lines << error;
        // Refused rows stop here: their react and dead_band columns are fillers that are not
        // compared.
        if (!c.ok || !error.empty())
            continue;
        EXPECT_EQ(config.mqtt.react_to_input, c.react) << c.lines;
        EXPECT_EQ(config.mqtt.dead_band, c.dead_band) << c.lines;
    }
}
