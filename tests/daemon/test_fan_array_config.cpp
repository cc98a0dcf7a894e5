// The [[fan]] array: which configurations of several fans are valid, and what each fault says.
#include <gtest/gtest.h>

#include <string>

#include "config.h"

namespace
{

const std::string kSensors = "[temperature]\nfile = \"/t\"\n[humidity]\nfile = \"/h\"\n";
// This entry and the next differ in both device and attribute, so the two together are valid, and
// each has a tach, so neither needs a map.
const std::string kFanA = "[[fan]]\nhwmon = \"nct6775\"\npwm = \"pwm2\"\ntach = \"fan2\"\n";
const std::string kFanB = "[[fan]]\nhwmon = \"it8728\"\npwm = \"pwm1\"\ntach = \"fan1\"\n";

struct FanArrayCase {
    const char *name;
    std::string fans; // the text after the sensor sections
    int fan_count;    // 0: refused
    // Searched for anywhere in the error text, and not looked at when the case is valid.
    const char *message;
    // It has to come first, because in TOML a key after a section header belongs to that section.
    // Each line here also moves the later ones down by one.
    std::string top = ""; // top-level text before the sensor sections
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const FanArrayCase &c, std::ostream *out)
{
    *out << c.name;
}

class FanArray : public ::testing::TestWithParam<FanArrayCase>
{
};

TEST_P(FanArray, IsReadOrRefusedWithItsLineAndKey)
{
    const FanArrayCase &c = GetParam();
    Config config;
    std::string error;
    bool ok = ParseConfig(c.top + kSensors + c.fans, "x.toml", &config, &error);
    // A refused case ends here, so nothing is asserted about what a failed parse leaves in config.
    if (c.fan_count == 0) {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(FanCount(config), c.fan_count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FanArray,
    ::testing::Values(
        FanArrayCase{"OneEntryIsOneFan", kFanA, 1, ""},
        FanArrayCase{"TwoEntries", kFanA + kFanB, 2, ""},
        FanArrayCase{"SamePwmOnTwoDevices",
                     kFanA + "[[fan]]\nhwmon = \"it8728\"\npwm = "
                             "\"pwm2\"\nmap = [[0, 0], [255, 900]]\n",
                     2, ""},
        FanArrayCase{"SameAttributeTwice", kFanA + kFanA, 0,
                     "x.toml:9: fan.pwm: the [[fan]] at line 5 drives the same pwm attribute"},
        FanArrayCase{"BothFanForms",
                     "[fan]\nhwmon = \"a\"\npwm = \"pwm1\"\ntach = \"fan1\"\n" + kFanB, 0,
                     "syntax"},
        FanArrayCase{"EmptyArray", "", 0, "x.toml:1: fan: must be a section or one or more",
                     "fan = []\n"},
        FanArrayCase{"UnknownKeyInTheSecond", kFanA + kFanB + "speed = 3\n", 0,
                     "x.toml:13: fan.speed: unknown key"},
        FanArrayCase{"SecondWithoutPwm", kFanA + "[[fan]]\nhwmon = \"it8728\"\n", 0,
                     "x.toml:9: fan.pwm: missing key"},
        FanArrayCase{"SecondWithoutTachOrMap",
                     kFanA + "[[fan]]\nhwmon = \"it8728\"\npwm = \"pwm1\"\n", 0,
                     "x.toml:9: fan.map: missing key"},
        FanArrayCase{"SecondsLimitsOutOfOrder", kFanA + kFanB + "min_pwm = 100\nmax_pwm = 90\n", 0,
                     "x.toml:9: fan.max_pwm: needs min_pwm <= start_pwm <= max_pwm"},
        FanArrayCase{"SecondsSafeSpeedStopsTheFan", kFanA + kFanB + "max_pwm = 0\n", 0,
                     "x.toml:9: fan.max_pwm: must be above 0"},
        FanArrayCase{"SecondOverMqtt", kFanA + kFanB + "mqtt_rpm_topic = \"a/b\"\n", 0,
                     "fan.mqtt_rpm_topic: applies only to the first [[fan]]"}));

// Each fan keeps its own limits and table, and the view of one fan is that fan alone.
TEST(FanArrayFans, EachKeepsItsOwnLimitsAndTable)
{
    Config config;
    std::string error;
    // The two entries differ in max_pwm, and only the second has a map, so a value taken from the
    // wrong entry shows up below.
    ASSERT_TRUE(ParseConfig(kSensors + kFanA + "max_pwm = 200\n" +
                                "[[fan]]\nhwmon = \"it8728\"\npwm = \"pwm1\"\nmax_pwm = 180\n"
                                "min_pwm = 30\nmap = [[0, 0], [255, 900]]\n",
                            "x.toml", &config, &error))
        << error;
    // The index counts from 0, so 1 is the second entry.
    Config second = ConfigOfFan(config, 1);
    EXPECT_EQ(second.fan.pwm, "pwm1");
    EXPECT_EQ(second.fan.limits.max_pwm, 180);
    EXPECT_EQ(second.fan.limits.start_pwm, 30) << "start_pwm defaults to the fan's own min_pwm";
    EXPECT_EQ(second.fan.map.count, 2);
    EXPECT_EQ(FanCount(second), 1);
    EXPECT_EQ(ConfigOfFan(config, 0).fan.limits.max_pwm, 200);
    // The first entry has a tach and no map; a count of 2 here would mean that the second entry's
    // table had leaked into it.
    EXPECT_EQ(ConfigOfFan(config, 0).fan.map.count, 0);
}

// The first [[fan]]'s MQTT keys restart the home module on a reload, as [fan]'s do.
TEST(FanArrayFans, FirstEntrysMqttKeysCountForTheHomeModule)
{
    // Both configurations share this section and differ only in the first fan's topic, so that
    // topic alone must make them unequal.
    const std::string mqtt = "[mqtt]\nhost = \"127.0.0.1\"\ndevice_id = \"cellar\"\n"
                             "discovery_prefix = \"\"\n";
    Config one, other;
    std::string error;
    ASSERT_TRUE(ParseConfig(kSensors + mqtt + kFanA + "mqtt_rpm_topic = \"cellar/a\"\n" + kFanB,
                            "x.toml", &one, &error))
        << error;
    ASSERT_TRUE(ParseConfig(kSensors + mqtt + kFanA + "mqtt_rpm_topic = \"cellar/b\"\n" + kFanB,
                            "x.toml", &other, &error))
        << error;
    EXPECT_FALSE(SameHomeConfig(one, other));
    // Rules out a comparison that calls every pair different.
    EXPECT_TRUE(SameHomeConfig(one, one));
}

} // namespace
