// fuzzyfand as a real process on fake hwmon trees with the fan simulator, at the fan's hard
// cases: a blocked rotor at every pwm and a dead tach, a target step, --dry-run, --once with a
// failed sensor, and --check-config looking the devices up.
#include <gtest/gtest.h>

#include <cmath>

#include "fan_model.h"
#include "one_fan_tree.h"

namespace
{

// The id that names the fan's state and calibration files.
constexpr const char *kFanId = "hwmon-nct6775-nct6775.656-pwm2";

// The tree of one sensor and one fan, here with the fan simulator turning the fan.
class FanProcessTest : public OneFanTree
{
  protected:
    Process sim;

    // A configuration with inputs in the engine's units from files (so the target is the
    // controller's number) or from the sht3x, and the tach fan with the extra [fan] keys.
    void WriteConfig(double period, const std::string &fan_extra, bool file_inputs = true)
    {
        std::string text = "period = " + std::to_string(period) + "\nhwmon_root = \"" +
                           sys.HwmonRoot() + "\"\nstate_dir = \"" + sys.root +
                           "/state\"\ncalibration_dir = \"" + sys.root + "/lib\"\n";
        if (file_inputs)
            text += "[temperature]\nfile = \"" + sys.root +
                    "/t\"\nunit = \"F\"\n[humidity]\nfile = \"" + sys.root + "/h\"\n";
        else
            text += "[temperature]\nhwmon = \"sht3x\"\ninput = \"temp1\"\n"
                    "[humidity]\nhwmon = \"sht3x\"\ninput = \"humidity1\"\n";
        text += "[fan]\nhwmon = \"nct6775\"\npwm = \"pwm2\"\ntach = \"fan2\"\nmax_pwm = " +
                std::to_string(kMaxPwm) + "\n" + fan_extra;
        WriteText(config_path, text);
    }
    void SetInputs(const std::string &fahrenheit, const std::string &percent)
    {
        WriteText(sys.root + "/t", fahrenheit + "\n");
        WriteText(sys.root + "/h", percent + "\n");
    }

    void StartDaemon(Process *daemon, const std::vector<std::string> &modes = {},
                     const std::string &tag = "daemon")
    {
        std::vector<std::string> args = {FUZZYFAND_PATH, "--config", config_path};
        args.insert(args.end(), modes.begin(), modes.end());
        Start(daemon, args, sys.root + "/" + tag);
    }
    void StartSim(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = {FAN_SIM_PATH, fan_dir, "pwm2", "fan2"};
        args.insert(args.end(), extra.begin(), extra.end());
        Start(&sim, args, sys.root + "/sim");
    }

    int Rpm()
    {
        return ReadInt(fan_dir + "/fan2_input");
    }
    void ExpectOwnSettings()
    {
        EXPECT_EQ(ReadInt(fan_dir + "/pwm2_enable"), kOwnEnable);
        EXPECT_EQ(Pwm(), kOwnPwm);
        EXPECT_NE(system(("ls " + sys.root + "/state/*.state >/dev/null 2>&1").c_str()), 0);
    }
    void StopAndExpectRestored(Process *daemon)
    {
        daemon->Signal(SIGTERM);
        EXPECT_EQ(daemon->Wait(), 0) << daemon->Err();
        ExpectOwnSettings();
    }

    // Waits until the speed has stayed within 2 % of target for hold seconds.
    bool Settles(double target, double limit, double hold)
    {
        auto start = std::chrono::steady_clock::now();
        auto inside_from = start;
        bool inside = false;
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(limit)) {
            bool now_inside = std::fabs(Rpm() - target) <= 0.02 * target;
            if (now_inside && !inside)
                inside_from = std::chrono::steady_clock::now();
            inside = now_inside;
            if (inside && std::chrono::steady_clock::now() - inside_from >=
                              std::chrono::duration<double>(hold))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// A rotor that blocks while the daemon drives it, at a pwm the sentence names, or a tach that
// always reads 0.
struct BlockedRotor {
    const char *name;
    std::string fan_extra;
    std::vector<std::string> sim; // empty: no simulator, the tach reads 0 for ever
    double target;                // where the fan turns before it blocks
    int pwm_low, pwm_high;        // the pwm that then drives it
};

// Prints the case's name rather than its bytes, so test names stay the same from build to build.
void PrintTo(const BlockedRotor &c, std::ostream *out)
{
    *out << c.name;
}

class BlockedRotors : public FanProcessTest, public ::testing::WithParamInterface<BlockedRotor>
{
};

TEST_P(BlockedRotors, EndAtMaxPwmWithOneWarningAndResumeWithOneLine)
{
    const BlockedRotor &c = GetParam();
    SetInputs("80", "20"); // 458.33 rpm
    WriteConfig(0.1, c.fan_extra);
    bool dead_tach = c.sim.empty();
    if (!dead_tach)
        StartSim(c.sim);
    Process daemon;
    StartDaemon(&daemon);
    if (!dead_tach) {
        ASSERT_TRUE(Settles(c.target, 30, 1)) << "fan at " << Rpm() << " rpm\n" << daemon.Err();
        int pwm = Pwm();
        EXPECT_GE(pwm, c.pwm_low);
        EXPECT_LE(pwm, c.pwm_high);
        WriteText(fan_dir + "/sim_seized", "");
    }
    ASSERT_TRUE(WaitUntil([&] { return Pwm() == kMaxPwm; }, 15)) << "pwm " << Pwm() << "\n"
                                                                 << daemon.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Pwm(), kMaxPwm);
    EXPECT_EQ(CountOf(daemon.Err(), "fan stalled"), 1) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), "fan to max_pwm 200"), 1) << daemon.Err();

    if (dead_tach)
        WriteText(fan_dir + "/fan2_input", "900\n");
    else
        unlink((fan_dir + "/sim_seized").c_str());
    ASSERT_TRUE(WaitUntil([&] { return Pwm() != kMaxPwm; }, 10)) << daemon.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(CountOf(daemon.Err(), "fan turns again"), 1) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), "\n"), 3) << "start, stall, resumption:\n" << daemon.Err();
    StopAndExpectRestored(&daemon);
}

// With --max 1372 the simulated fan turns at 458 rpm at pwm 64, and at pwm 120 at 915 rpm.
INSTANTIATE_TEST_SUITE_P(
    Pwm, BlockedRotors,
    ::testing::Values(BlockedRotor{"At64BelowStartPwm120",
                                   "start_pwm = 120\n",
                                   {"--start", "100", "--max", "1372"},
                                   458.33,
                                   62,
                                   66},
                      BlockedRotor{"AtExactlyStartPwm",
                                   "min_pwm = 120\nstart_pwm = 120\n",
                                   {"--start", "100"},
                                   1500 * std::sqrt(80.0 / 215),
                                   120,
                                   120},
                      BlockedRotor{
                          "AboveStartPwm", "start_pwm = 40\n", {"--start", "40"}, 458.33, 50, 70},
                      BlockedRotor{"DeadTachWithStartPwm120", "start_pwm = 120\n", {}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<BlockedRotor> &info) { return info.param.name; });

// The simulated fan's own curve at 32 points, stored as its calibration.
void StoreExactCalibration(const std::string &path)
{
    FanModel fan;
    std::string text = "map = [";
    for (int i = 0; i < 32; i++) {
        int pwm = (i * 255 + 15) / 31;
        text += (i ? ", [" : "[") + std::to_string(pwm) + ", " +
                std::to_string(SteadyRpm(fan, pwm)) + "]";
    }
    WriteText(path, text + "]\n");
}

class TargetStep : public FanProcessTest, public ::testing::WithParamInterface<double>
{
};

// Humidity 45 % -> 80 % at 72 F: 613.89 -> 1041.67 rpm, with an exact calibration.
TEST_P(TargetStep, HumidityStepFollowsWithoutOvershoot)
{
    double period = GetParam();
    SetInputs("72", "45");
    StoreExactCalibration(sys.root + "/lib/" + kFanId + ".map");
    WriteConfig(period, "");
    StartSim();
    Process daemon;
    StartDaemon(&daemon);
    ASSERT_TRUE(Settles(613.89, 30, 2 * period)) << "fan at " << Rpm() << " rpm\n" << daemon.Err();
    ASSERT_NE(daemon.Err().find("table: calibration"), std::string::npos) << daemon.Err();
    const double target = 1041.67;
    SetInputs("72", "80");
    auto step = std::chrono::steady_clock::now();
    double overshoot = 0, within = -1;
    // Watched for the bar and 3 periods more: the speed must stay inside once there.
    double inertia = FanModel().inertia * std::log((target - 613.89) / (0.02 * target));
    // One period more than the pure bar, as the file is read at the next cycle, and a second for
    // a loaded machine.
    double bar = 4 * period + inertia + 1;
    for (;;) {
        double since =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - step).count();
        if (since > bar + 3 * period)
            break;
        int rpm = Rpm();
        overshoot = std::max(overshoot, (rpm - target) / target);
        bool inside = std::fabs(rpm - target) <= 0.02 * target;
        if (!inside)
            within = -1;
        else if (within < 0)
            within = since;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("period %.1f s: overshoot %.2f %%, within 2 %% after %.2f s\n", period,
                100 * overshoot, within);
    EXPECT_LE(overshoot, 0.02) << daemon.Err();
    EXPECT_GE(within, 0) << daemon.Err();
    EXPECT_LE(within, bar) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

INSTANTIATE_TEST_SUITE_P(Periods, TargetStep, ::testing::Values(0.5, 1.0, 2.0),
                         [](const ::testing::TestParamInfo<double> &info) {
                             return "Period" + std::to_string(int(info.param * 10)) + "Tenths";
                         });

// The fan turns under its own settings faster than the target; a dry run must not chase it.
TEST_F(FanProcessTest, DryRunLogsTheOpenLoopPwmFromTheTable)
{
    SetInputs("80", "20"); // 458.33 rpm: 40 + 215 * 458.33 / 1500 = 105.69 on this map
    WriteConfig(0.1, "map = [[0, 0], [40, 0], [255, 1500]]\n");
    StartSim(); // at its own pwm 77, about 622 rpm
    ASSERT_TRUE(WaitUntil([&] { return Rpm() > 600; }, 10));
    Process daemon;
    StartDaemon(&daemon, {"--dry-run"});
    ASSERT_TRUE(WaitUntil([&] { return CountOf(daemon.Err(), "would write") >= 25; }, 20))
        << daemon.Err();
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    std::string err = daemon.Err();
    EXPECT_NE(err.find("the loop is not closed"), std::string::npos) << err;
    int lines = CountOf(err, "would write ");
    EXPECT_EQ(CountOf(err, "would write 106 to "), lines) << err;
    EXPECT_EQ(CountOf(err, "open loop from the table"), lines) << err;
    ExpectOwnSettings();
}

// A sensor that fails during --once: which one, why, and that the fan was left alone.
TEST_F(FanProcessTest, OnceWithAFailedSensorNamesItAndLeavesTheFan)
{
    const struct {
        const char *file, *text, *name;
    } cases[] = {
        {"temp1_input", nullptr, "temperature"},
        {"humidity1_input", "wet", "humidity"},
    };
    WriteConfig(0.1, "", false);
    for (const auto &c : cases) {
        std::string path = sensor_dir + "/" + c.file;
        std::string good = ReadText(path);
        if (c.text)
            WriteText(path, std::string(c.text) + "\n");
        else
            unlink(path.c_str());
        Process once;
        StartDaemon(&once, {"--once"}, "once");
        EXPECT_EQ(once.Wait(), 1) << once.Err();
        std::string err = once.Err();
        EXPECT_EQ(err.rfind(std::string("fuzzyfand: ") + c.name + " sensor failed: " + path, 0), 0u)
            << err;
        EXPECT_NE(err.find("the fan was not touched"), std::string::npos) << err;
        EXPECT_EQ(err.find("max_pwm"), std::string::npos) << err;
        EXPECT_EQ(once.Out(), "");
        ExpectOwnSettings();
        WriteText(path, good);
    }
}

// A device that does not exist: --check-config fails as the start does, --offline parses only.
TEST_F(FanProcessTest, CheckConfigLooksTheDevicesUp)
{
    const struct {
        const char *from, *to, *message;
    } cases[] = {
        {"hwmon = \"sht3x\"", "hwmon = \"sht3x\"\ndevice = \"1-0099\"",
         "no hwmon device named \"sht3x\" with device 1-0099"},
        {"hwmon = \"nct6775\"", "hwmon = \"nct6799\"", "no hwmon device named \"nct6799\""},
        {"pwm = \"pwm2\"", "pwm = \"pwm3\"", "pwm3: no such attribute"},
    };
    WriteConfig(0.1, "", false);
    std::string good = ReadText(config_path);
    Process check;
    StartDaemon(&check, {"--check-config"}, "check");
    EXPECT_EQ(check.Wait(), 0) << check.Err();
    EXPECT_NE(check.Out().find("configuration is valid"), std::string::npos) << check.Out();
    for (const auto &c : cases) {
        std::string text = good;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        WriteText(config_path, text);
        Process check, start, offline;
        StartDaemon(&check, {"--check-config"}, "check");
        StartDaemon(&start, {}, "start");
        StartDaemon(&offline, {"--check-config", "--offline"}, "offline");
        EXPECT_EQ(check.Wait(), 1) << check.Err();
        EXPECT_EQ(start.Wait(), 1) << start.Err();
        EXPECT_EQ(offline.Wait(), 0) << offline.Err();
        EXPECT_NE(check.Err().find(c.message), std::string::npos) << check.Err();
        EXPECT_EQ(check.Err(), start.Err());
        EXPECT_NE(offline.Out().find("configuration is valid"), std::string::npos);
        ExpectOwnSettings();
    }
    Process misplaced;
    StartDaemon(&misplaced, {"--offline"}, "misplaced");
    EXPECT_EQ(misplaced.Wait(), 2) << misplaced.Err();
}

// A configuration that would make the safe speed unsafe stops every mode with status 2; a low
// max_pwm that nothing vouches for is only warned about.
TEST_F(FanProcessTest, UnsafeSafeSpeedIsRefusedOrWarnedAbout)
{
    const struct {
        const char *fan_extra;
        int status;
        const char *message;
    } cases[] = {
        {"map = [[0, 0], [255, inf]]\n", 2, "fan.map: rpm must be a finite number"},
        {"map = [[0, 0], [255, 1e308]]\n", 2, "fan.map: rpm must be a finite number"},
        {"map = [[0, 0], [255, nan]]\n", 2, "fan.map: rpm must be a finite number"},
        {"max_pwm = 0\n", 2, "fan.max_pwm: must be above 0"},
        {"start_pwm = 90\nmax_pwm = 1\n", 2, "fan.max_pwm: needs min_pwm <= start_pwm <= max_pwm"},
        {"map = [[0, 0], [40, 0], [255, 1500]]\nmax_pwm = 1\n", 2,
         "fan.max_pwm: the map gives 0 rpm at max_pwm 1"},
        {"max_pwm = 1\n", 0, "fan.max_pwm: allowed, but neither start_pwm nor map"},
    };
    SetInputs("72", "45");
    for (const auto &c : cases) {
        WriteConfig(0.1, "");
        // The case's keys replace the fixture's max_pwm, as a later duplicate key is an error.
        std::string text = ReadText(config_path);
        text.replace(text.find("max_pwm = 200\n"), 14, c.fan_extra);
        WriteText(config_path, text);
        Process check;
        StartDaemon(&check, {"--check-config"}, "check");
        EXPECT_EQ(check.Wait(), c.status) << c.fan_extra << check.Err();
        EXPECT_NE(check.Err().find(config_path + ":"), std::string::npos) << check.Err();
        EXPECT_NE(check.Err().find(c.message), std::string::npos) << check.Err();
        ExpectOwnSettings();
    }
    // A path cut by a NUL would name another folder.
    WriteConfig(0.1, "");
    std::string text = ReadText(config_path);
    text.replace(text.find("/state\""), 7, "/state\\u0000/elsewhere\"");
    WriteText(config_path, text);
    Process check;
    StartDaemon(&check, {"--check-config", "--offline"}, "check");
    EXPECT_EQ(check.Wait(), 2) << check.Err();
    EXPECT_NE(check.Err().find(":3: state_dir: must not hold a NUL character"), std::string::npos)
        << check.Err();
}

} // namespace
