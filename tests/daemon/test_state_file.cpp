// The fan's state file as fuzzyfand finds it at start: anything but a state file of its own
// refuses the start and leaves the fan alone, a valid leftover from a crash is used, and a
// retake after a failed pwm write keeps the settings from before the first take.
// --restore without a usable configuration writes only under hwmon_root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "one_fan_tree.h"

namespace
{

// What is planted where the fan's state file goes.
struct PlantedState {
    const char *name;
    const char *kind; // "link", "directory", "fifo" or "text"
    const char *text; // the file's text; %s stands for the fan's pwm attribute
};

// Prints the case's name rather than its bytes, so test names stay the same from build to build.
void PrintTo(const PlantedState &c, std::ostream *out)
{
    *out << c.name;
}

class PlantedStates : public OneFanTree, public ::testing::WithParamInterface<PlantedState>
{
};

TEST_P(PlantedStates, RefuseTheStartAndLeaveTheFanAlone)
{
    const PlantedState &planted = GetParam();
    char text[512];
    std::snprintf(text, sizeof text, planted.text, (fan_dir + "/pwm2").c_str());
    std::string kind = planted.kind, state = StateFile();
    if (kind == "link") {
        // A link to a file that would pass for a state file.
        WriteText(sys.root + "/elsewhere.state", text);
        ASSERT_EQ(symlink((sys.root + "/elsewhere.state").c_str(), state.c_str()), 0);
    } else if (kind == "directory") {
        ASSERT_EQ(mkdir(state.c_str(), 0755), 0);
    } else if (kind == "fifo") {
        ASSERT_EQ(mkfifo(state.c_str(), 0644), 0);
    } else {
        WriteText(state, text);
    }
    WriteText(config_path, ConfigText());
    Process daemon;
    Run(&daemon, "", "daemon");
    EXPECT_EQ(daemon.Wait(5), 1) << daemon.Err();
    EXPECT_NE(daemon.Err().find(state + ": "), std::string::npos) << daemon.Err();
    EXPECT_NE(daemon.Err().find("refusing to take the fan over"), std::string::npos)
        << daemon.Err();
    EXPECT_EQ(Enable(), kOwnEnable);
    EXPECT_EQ(Pwm(), kOwnPwm);
    if (kind == "text") {
        EXPECT_EQ(ReadText(state), text) << "the planted file is left for a person to judge";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Start, PlantedStates,
    ::testing::Values(PlantedState{"SymbolicLink", "link", "enable=5\npwm=77\npath=%s\n"},
                      PlantedState{"Directory", "directory", ""}, PlantedState{"Fifo", "fifo", ""},
                      PlantedState{"Garbage", "text", "fan speed: fast\n"},
                      PlantedState{"Empty", "text", ""},
                      PlantedState{"PwmAbove255", "text", "enable=5\npwm=300\npath=%s\n"},
                      PlantedState{"NegativeEnable", "text", "enable=-1\npwm=77\npath=%s\n"},
                      PlantedState{"EnableAbove255", "text", "enable=256\npwm=77\npath=%s\n"},
                      PlantedState{"NoPath", "text", "enable=5\npwm=77\n"},
                      PlantedState{"TrailingText", "text", "enable=5\npwm=77\npath=%s\nmore\n"}),
    [](const ::testing::TestParamInfo<PlantedState> &info) {
        return std::string(info.param.name);
    });

TEST_F(OneFanTree, LeftoverOfACrashIsUsedWithOneLineSayingSo)
{
    // As after SIGKILL: the fan in manual mode at the daemon's last pwm, its settings saved.
    WriteText(fan_dir + "/pwm2_enable", "1\n");
    WriteText(fan_dir + "/pwm2", "150\n");
    FakeSys::Mkdir(sys.root + "/state");
    WriteText(StateFile(), "enable=5\npwm=77\npath=" + fan_dir + "/pwm2\n");
    WriteText(config_path, ConfigText());
    Process daemon;
    Run(&daemon, "", "daemon");
    ASSERT_TRUE(WaitUntil([&] { return Enable() == 1 && Pwm() != 150; }, 5)) << daemon.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(CountOf(daemon.Err(), "did not end cleanly"), 1) << daemon.Err();
    EXPECT_NE(daemon.Err().find(StateFile()), std::string::npos) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

TEST_F(OneFanTree, RetakeAfterAFailedPwmWriteKeepsTheSettingsFromBeforeTheFirstTake)
{
    WriteText(fan_dir + "/pwm2", "90\n");
    WriteText(config_path, ConfigText());
    Process daemon;
    Run(&daemon, "", "daemon");
    ASSERT_TRUE(WaitUntil([&] { return Enable() == 1 && Pwm() != 90; }, 5)) << daemon.Err();
    // The attribute cannot be written for a while; the fan goes back to its own mode.
    std::string pwm = fan_dir + "/pwm2";
    unlink(pwm.c_str());
    ASSERT_EQ(mkdir(pwm.c_str(), 0755), 0);
    ASSERT_TRUE(WaitUntil([&] { return Enable() == kOwnEnable; }, 3)) << daemon.Err();
    // It comes back holding what the chip set meanwhile, and the daemon takes it again.
    rmdir(pwm.c_str());
    WriteText(pwm, "78\n");
    ASSERT_TRUE(WaitUntil([&] { return Enable() == 1 && Pwm() != 78; }, 3)) << daemon.Err();
    StopAndExpectRestored(&daemon, kOwnEnable, 90);
}

TEST_F(OneFanTree, RestoreWithoutAUsableConfigurationWritesOnlyAttributesUnderHwmonRoot)
{
    // A pwm attribute by name, but of no device under hwmon_root.
    std::string outside = sys.root + "/devices/platform/other/hwmon/hwmon9";
    std::system(("mkdir -p '" + outside + "'").c_str());
    WriteText(outside + "/name", "nct6775\n");
    WriteText(outside + "/pwm1", "7\n");
    WriteText(outside + "/pwm1_enable", "7\n");
    FakeSys::Mkdir(sys.root + "/state");
    WriteText(sys.root + "/state/forged.state", "enable=1\npwm=255\npath=" + outside + "/pwm1\n");
    // The fan under hwmon_root, left in manual mode by a killed daemon.
    WriteText(fan_dir + "/pwm2_enable", "1\n");
    WriteText(fan_dir + "/pwm2", "150\n");
    WriteText(StateFile(), "enable=5\npwm=77\npath=" + fan_dir + "/pwm2\n");
    WriteText(config_path, ConfigText() + "speed = 3\n");
    Process restore;
    Run(&restore, "--restore", "restore");
    EXPECT_EQ(restore.Wait(5), 2) << restore.Err();
    EXPECT_EQ(ReadText(outside + "/pwm1"), "7\n");
    EXPECT_EQ(ReadText(outside + "/pwm1_enable"), "7\n");
    EXPECT_NE(restore.Err().find(outside + "/pwm1 is not an attribute of a device under " +
                                 sys.HwmonRoot()),
              std::string::npos)
        << restore.Err();
    EXPECT_EQ(Enable(), kOwnEnable);
    EXPECT_EQ(Pwm(), kOwnPwm);
    EXPECT_NE(access(StateFile().c_str(), F_OK), 0);
}

} // namespace
