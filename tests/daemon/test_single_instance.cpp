// One fuzzyfand per fan: a second daemon, --calibrate or --restore on a fan that a daemon
// drives refuses and names the daemon's pid, whether it shares the state_dir or not.
#include <gtest/gtest.h>

#include "one_fan_tree.h"

namespace
{

// Puts a daemon on the one fan of a fake tree, runs a second process against the same fan, and
// checks that it exits with status 1, names the daemon's pid and leaves the fan to it. The daemon
// must already be driving when the second process starts, so StartControlling is asserted first.
// The last test instead moves one daemon to another fan by reload, first against a planted state
// file and then with it removed.
class SecondDaemon : public OneFanTree, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(SecondDaemon, RefusesNamingTheFirstOnesPid)
{
    // With "state2" the second daemon finds no state file of the first in its own folder, so the
    // refusal cannot depend on a shared one.
    std::string state_dir = sys.root + "/" + GetParam();
    WriteText(config_path, ConfigText());
    WriteText(sys.root + "/second.toml", ConfigText(state_dir));
    Process first;
    ASSERT_TRUE(StartControlling(&first, "first")) << first.Err();
    int driven = Pwm();
    Process second;
    Run(&second, "", "second", sys.root + "/second.toml");
    EXPECT_EQ(second.Wait(5), 1) << second.Err();
    EXPECT_NE(
        second.Err().find("driven by another fuzzyfand (pid " + std::to_string(first.pid) + ")"),
        std::string::npos)
        << second.Err();
    EXPECT_EQ(Enable(), 1) << "the first one still drives the fan";
    EXPECT_EQ(Pwm(), driven);
    EXPECT_EQ(ReadText(StateFile()), "enable=" + std::to_string(kOwnEnable) + "\npwm=" +
                                         std::to_string(kOwnPwm) + "\npath=" + fan_dir + "/pwm2\n");
    StopAndExpectRestored(&first);
    // ls fails when the pattern matches nothing: the first daemon removed its file on stopping and
    // the second left none.
    EXPECT_NE(std::system(("ls " + state_dir + "/*.state >/dev/null 2>&1").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(StateDirs, SecondDaemon, ::testing::Values("state", "state2"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "Same" : "Another") + "StateDir";
                         });

TEST_F(OneFanTree, CalibrateAndRestoreLeaveAFanThatADaemonDrivesAlone)
{
    // --calibrate needs a tach; the daemon drives the fan with it as well.
    std::string text = ConfigText() + "tach = \"fan2\"\n";
    // The length runs from "map = " to the end of that line, and the + 1 takes its newline too.
    text.erase(text.find("map = "), text.find('\n', text.find("map = ")) - text.find("map = ") + 1);
    WriteText(config_path, text);
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    // The closing parenthesis keeps a pid such as 12 from matching inside 123.
    std::string pid = "(pid " + std::to_string(daemon.pid) + ")";
    for (const char *mode : {"--calibrate", "--restore"}) {
        Process other;
        Run(&other, mode, "other");
        EXPECT_EQ(other.Wait(5), 1) << mode << ": " << other.Err();
        EXPECT_NE(other.Err().find(pid), std::string::npos) << mode << ": " << other.Err();
        EXPECT_EQ(Enable(), 1) << mode << " must leave the daemon's fan alone";
        EXPECT_EQ(access(StateFile().c_str(), F_OK), 0) << mode;
    }
    StopAndExpectRestored(&daemon);
}

TEST_F(OneFanTree, ReloadThatCannotTakeAnotherFanLeavesItFreeForTheNextTry)
{
    std::string other_dir = sys.AddDevice(8, "it8728", "it87.2608");
    WriteText(other_dir + "/pwm2_enable", "2\n");
    WriteText(other_dir + "/pwm2", "99\n");
    // Where the daemon would save the it8728 fan's own settings.
    std::string planted = sys.root + "/state/hwmon-it8728-it87.2608-pwm2.state";
    WriteText(config_path, ConfigText());
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    // The other fan cannot be taken while a state file that is not one sits in its place.
    WriteText(planted, "garbage\n");
    std::string text = ConfigText();
    // 9 is the length of "nct6775" with its quotes. The pwm key stays, so the reload asks for pwm2
    // of the other chip.
    text.replace(text.find("\"nct6775\""), 9, "\"it8728\"");
    WriteText(config_path, text);
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return CountOf(daemon.Err(), "reload refused") == 1; }, 3))
        << daemon.Err();
    EXPECT_EQ(ReadInt(other_dir + "/pwm2_enable"), 2);
    unlink(planted.c_str());
    daemon.Signal(SIGHUP);
    // The same process tries again, so anything still held from the refused try would show here.
    ASSERT_TRUE(WaitUntil([&] { return ReadInt(other_dir + "/pwm2_enable") == 1; }, 3))
        << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), "reload refused"), 1) << daemon.Err();
    EXPECT_EQ(Enable(), kOwnEnable) << "the first fan is given back";
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(5), 0) << daemon.Err();
    // The stop gives back the fan taken by the reload, with the 2 and 99 it held before.
    EXPECT_EQ(ReadInt(other_dir + "/pwm2_enable"), 2);
    EXPECT_EQ(ReadInt(other_dir + "/pwm2"), 99);
}

} // namespace
