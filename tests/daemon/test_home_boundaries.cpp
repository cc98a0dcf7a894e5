// The fan entity's percentage commands and the discovery's unique_ids at their edges.
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "fan_override.h"
#include "ha_discovery.h"
#include "mqtt_topics.h"

TEST(FanCommand, APercentageIsAWholeNumberFrom0To100Only)
{
    // Home Assistant sends math.ceil of the ranged value: a whole number in decimal digits.
    const struct {
        const char *payload;
        bool accepted;
        double percentage;
    } kCases[] = {
        {"0", true, 0},    {"7", true, 7},     {"100", true, 100},  {"042", true, 42},
        {"1e2", false, 0}, {"37.5", false, 0}, {"100.0", false, 0}, {"+40", false, 0},
        {"-0", false, 0},  {"0x20", false, 0}, {"101", false, 0},   {"1000", false, 0},
        {" 5", false, 0},  {"", false, 0},     {"nan", false, 0},   {"inf", false, 0},
    };
    for (const auto &c : kCases) {
        FanCommand command =
            ParseFanCommand(FanCommandTopic::kPercentage, c.payload, std::strlen(c.payload));
        EXPECT_EQ(command.kind == FanCommandKind::kSetPercentage, c.accepted) << c.payload;
        if (c.accepted) {
            EXPECT_EQ(command.percentage, c.percentage) << c.payload;
        }
    }
}

TEST(HaDiscovery, UniqueIdsOfDifferentDevicesNeverCollide)
{
    // Device ids built from the object ids' own words, the case that once collided among them.
    const char *const kDevices[] = {"x",         "x_target", "x_fan",         "x_target_rpm",
                                    "x_fan_rpm", "x_rpm",    "x_temperature", "x_humidity"};
    std::set<std::string> seen;
    const std::string key = R"("unique_id":")";
    for (const char *device : kDevices) {
        MqttTopics topics;
        ASSERT_TRUE(MakeMqttTopics("fuzzyfan", device, "homeassistant", &topics));
        char out[kDiscoveryJsonBytes];
        std::string text(out, BuildDiscoveryJson(topics, device, true, "1.0.0", out));
        int count = 0;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            at += key.size();
            std::string id = text.substr(at, text.find('"', at) - at);
            EXPECT_TRUE(seen.insert(id).second) << id << " of device " << device;
            count++;
        }
        EXPECT_EQ(count, 5) << text;
    }
}
