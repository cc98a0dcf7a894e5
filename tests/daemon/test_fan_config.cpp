// The configuration cannot make the safe speed unsafe: maps that are not finite or do not rise,
// a max_pwm that would not turn the fan, and text cut by a NUL are refused; and the open-loop
// pwm a dry run shows.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "config.h"
#include "fan_control.h"

namespace
{

// Lines 1-6 are the sensors, line 7 the [fan] section; each case adds keys from line 10.
const std::string kGood = "[temperature]\nhwmon = \"sht3x\"\ninput = \"temp1\"\n" // 1-3
                          "[humidity]\nfile = \"/run/h\"\n"                       // 4-5
                          "\n[fan]\nhwmon = \"pwmfan\"\npwm = \"pwm1\"\n";        // 6-9

struct Case {
    std::string text;     // added to kGood
    std::string expected; // the error's start, or "" for a valid file
};

void ExpectOutcomes(const Case *cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; i++) {
        const Case &c = cases[i];
        Config config;
        std::string error;
        bool ok = ParseConfig(kGood + c.text, "/etc/f.toml", &config, &error);
        if (c.expected.empty()) {
            EXPECT_TRUE(ok) << error << "\nfor:\n" << c.text;
            continue;
        }
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error << "\nfor:\n" << c.text;
    }
}

TEST(SafeConfig, MapsMustBeFiniteAndRise)
{
    const std::string bad = "/etc/f.toml:10: fan.map: rpm must be a finite number";
    const Case cases[] = {
        {"map = [[0, 0], [255, inf]]\n", bad},
        {"map = [[0, 0], [255, 1e308]]\n", bad},
        {"map = [[0, 0], [255, nan]]\n", bad},
        {"map = [[0, nan], [255, 1500]]\n", bad},
        {"map = [[0, -inf], [255, 1500]]\n", bad},
        {"map = [[0, 0], [128, 100001], [255, 100001]]\n", bad},
        {"map = [[0, 0], [100, 900], [255, 600]]\n", bad},
        {"map = [[0, 0], [255, 0]]\n", "/etc/f.toml:10: fan.map: rpm must rise"},
        {"map = [[0, 500], [255, 500]]\n", "/etc/f.toml:10: fan.map: rpm must rise"},
        {"map = [[0, 0], [40, 0], [255, 100000.0]]\n", ""},
    };
    ExpectOutcomes(cases, std::size(cases));
}

TEST(SafeConfig, MaxPwmMustTurnTheFan)
{
    const Case cases[] = {
        {"tach = \"fan1\"\nmax_pwm = 0\n", "/etc/f.toml:7: fan.max_pwm: must be above 0"},
        {"map = [[0, 0], [255, 1500]]\nmax_pwm = 0\n",
         "/etc/f.toml:7: fan.max_pwm: must be above 0"},
        {"map = [[0, 0], [40, 0], [255, 1500]]\nmax_pwm = 1\n",
         "/etc/f.toml:7: fan.max_pwm: the map gives 0 rpm at max_pwm 1"},
        {"map = [[0, 0], [40, 0], [255, 1500]]\nmax_pwm = 40\n",
         "/etc/f.toml:7: fan.max_pwm: the map gives 0 rpm at max_pwm 40"},
        {"tach = \"fan1\"\nstart_pwm = 90\nmax_pwm = 60\n",
         "/etc/f.toml:7: fan.max_pwm: needs min_pwm <= start_pwm <= max_pwm"},
        {"map = [[0, 0], [40, 0], [255, 1500]]\nmax_pwm = 41\n", ""},
        {"tach = \"fan1\"\nstart_pwm = 1\nmax_pwm = 1\n", ""},
    };
    ExpectOutcomes(cases, std::size(cases));
}

// A tach fan with nothing that tells where it turns: a low max_pwm is allowed with a warning
// that names the key, and an ordinary one gets none.
TEST(SafeConfig, LowMaxPwmWithoutStartPwmOrMapIsWarnedAbout)
{
    const struct {
        const char *keys;
        bool warned;
    } cases[] = {
        {"tach = \"fan1\"\nmax_pwm = 1\n", true},
        {"tach = \"fan1\"\nmax_pwm = 50\n", true},
        {"tach = \"fan1\"\nmax_pwm = 200\n", false},
        {"tach = \"fan1\"\n", false},
        {"tach = \"fan1\"\nstart_pwm = 1\nmax_pwm = 1\n", false},
    };
    for (const auto &c : cases) {
        Config config;
        std::string error;
        ASSERT_TRUE(ParseConfig(kGood + c.keys, "/etc/f.toml", &config, &error)) << error;
        ASSERT_EQ(config.warnings.size(), c.warned ? 1u : 0u) << c.keys;
        if (c.warned) {
            EXPECT_EQ(config.warnings[0].rfind("/etc/f.toml:7: fan.max_pwm: allowed, but", 0), 0u)
                << config.warnings[0];
        }
    }
}

TEST(SafeConfig, NulInsideTextIsRefused)
{
    const std::string tach = "tach = \"fan1\"\n";
    const std::string nul = "must not hold a NUL character";
    const Case cases[] = {
        {tach + "device = \"nct\\u0000x\"\n", "/etc/f.toml:11: fan.device: " + nul},
    };
    ExpectOutcomes(cases, std::size(cases));
    // Keys of the top level and of the sensors: paths and names.
    const struct {
        std::string text, expected;
    } whole[] = {
        {"hwmon_root = \"/sys\\u0000/x\"\n" + kGood + tach, "/etc/f.toml:1: hwmon_root: " + nul},
        {"state_dir = \"/run/f\\u0000\"\n" + kGood + tach, "/etc/f.toml:1: state_dir: " + nul},
        {"[temperature]\nfile = \"/run/t\\u0000.x\"\n" + kGood.substr(kGood.find("[humid")) + tach,
         "/etc/f.toml:2: temperature.file: " + nul},
        {kGood.substr(0, kGood.find("hwmon = \"pwmfan")) +
             "hwmon = \"pwm\\u0000fan\"\npwm = \"pwm1\"\n" + tach,
         "/etc/f.toml:8: fan.hwmon: " + nul},
    };
    for (const auto &c : whole) {
        Config config;
        std::string error;
        EXPECT_FALSE(ParseConfig(c.text, "/etc/f.toml", &config, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error << "\nfor:\n" << c.text;
    }
}

TEST(OpenLoop, TheTablesPwmForTheTargetWithinTheLimits)
{
    PwmMap map;
    map.count = 3;
    map.pwm[0] = 0, map.rpm[0] = 0;
    map.pwm[1] = 40, map.rpm[1] = 0;
    map.pwm[2] = 255, map.rpm[2] = 1500;
    const struct {
        int min_pwm, max_pwm;
        float target;
        int pwm;
    } cases[] = {
        {0, 255, 458.33f, 106},  // 40 + 215 * 458.33 / 1500 = 105.69
        {0, 255, 1041.67f, 189}, // 40 + 215 * 1041.67 / 1500 = 189.31
        {0, 255, 0, 0},          {30, 255, 0, 30}, {0, 200, 5000, 200}, {0, 255, 5000, 255},
    };
    for (const auto &c : cases) {
        FanLimits limits;
        limits.min_pwm = c.min_pwm;
        limits.max_pwm = c.max_pwm;
        EXPECT_EQ(OpenLoopPwm(map, limits, c.target), c.pwm) << c.target;
    }
}

} // namespace
