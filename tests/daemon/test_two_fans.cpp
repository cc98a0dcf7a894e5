// Two simulated fans on two devices under one fuzzyfand: both follow the one target through
// their own tables, a fault of one leaves the other controlled, and every way out gives each
// fan back its own settings.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_hwmon.h"

namespace
{

// One fan of the tree: its device folder, attributes, own settings and configured safe speed.
struct SimFan {
    // AddFan fills dir, pwm, tach and state_file. pwm and tach are bare attribute names inside
    // dir, while state_file is the full path where the daemon is expected to record this fan's own
    // settings.
    std::string dir, pwm, tach, state_file;
    // SetUp must set these before AddFan, which writes own_enable and own_pwm into the tree. They
    // differ between the two fans, so a restore that mixed the fans up would show.
    int own_enable, own_pwm, max_pwm;
    std::string sim_max; // the simulator's speed at pwm 255
    Process sim;

    int Pwm() const
    {
        return ReadInt(dir + "/" + pwm);
    }
    int Enable() const
    {
        return ReadInt(dir + "/" + pwm + "_enable");
    }
    int Rpm() const
    {
        return ReadInt(dir + "/" + tach + "_input");
    }
    bool Near(double rpm) const
    {
        // The band is 3 % of the speed asked for: at 458.33 rpm it is 13.75 rpm either way, so
        // whole readings from 445 to 472 pass.
        return std::fabs(Rpm() - rpm) <= 0.03 * rpm;
    }
};

// The target of 80 F and 20 % humidity, from the controller's surface.
constexpr double kTargetRpm = 458.33;

// Each test gets its own device tree with two fans and a running simulator for each, but no
// daemon: the test writes a configuration first and then starts the processes it needs with Run.
class TwoFans : public ::testing::Test
{
  protected:
    // Declared first and so destroyed last: the fans and the Process objects in them go before the
    // tree they work on.
    FakeSys sys;
    std::string config_path;
    SimFan a, b;

    void AddFan(SimFan *fan, int index, const char *name, const char *link, const char *pwm,
                const char *tach)
    {
        fan->dir = sys.AddDevice(index, name, link);
        fan->pwm = pwm;
        fan->tach = tach;
        // The name joins chip, device link and pwm attribute, so each fan has a record of its own:
        // the first one's is state/hwmon-nct6775-nct6775.656-pwm2.state.
        fan->state_file =
            sys.root + "/state/hwmon-" + name + "-" + link + "-" + std::string(pwm) + ".state";
        WriteText(fan->dir + "/" + pwm + "_enable", std::to_string(fan->own_enable) + "\n");
        WriteText(fan->dir + "/" + pwm, std::to_string(fan->own_pwm) + "\n");
        // A tach of 0 is far outside the band of Near, so no test can take a fan for settled
        // before its simulator has reported a speed.
        WriteText(fan->dir + "/" + tach + "_input", "0\n");
    }

    void SetUp() override
    {
        // With 1372 rpm against 1000 rpm at full pwm, one pwm cannot bring both fans to the same
        // target. The unequal max_pwm values likewise tell the fans apart in the fault tests.
        a.own_enable = 5, a.own_pwm = 77, a.max_pwm = 200, a.sim_max = "1372";
        b.own_enable = 2, b.own_pwm = 99, b.max_pwm = 180, b.sim_max = "1000";
        AddFan(&a, 3, "nct6775", "nct6775.656", "pwm2", "fan2");
        AddFan(&b, 4, "it8728", "it87.2608", "pwm1", "fan1");
        config_path = sys.root + "/fuzzyfand.toml";
        // 80 F and 20 % are the inputs behind kTargetRpm; other values here would need another
        // constant there.
        WriteText(sys.root + "/t", "80\n");
        WriteText(sys.root + "/h", "20\n");
        // The simulators start last, once the attribute files they are given exist.
        for (SimFan *fan : {&a, &b})
            Start(&fan->sim, {FAN_SIM_PATH, fan->dir, fan->pwm, fan->tach, "--max", fan->sim_max},
                  fan->dir + "/sim");
    }

    std::string FanEntry(const std::string &hwmon, const SimFan &fan)
    {
        // The entry takes five lines. It names the chip only, without a device key, and uses the
        // list form [[fan]], which the tests with a single fan rewrite to [fan].
        return "[[fan]]\nhwmon = \"" + hwmon + "\"\npwm = \"" + fan.pwm + "\"\ntach = \"" +
               fan.tach + "\"\nmax_pwm = " + std::to_string(fan.max_pwm) + "\n";
    }
    std::string Head()
    {
        return "period = 0.1\nhwmon_root = \"" + sys.HwmonRoot() + "\"\nstate_dir = \"" + sys.root +
               "/state\"\ncalibration_dir = \"" + sys.root + "/lib\"\n[temperature]\nfile = \"" +
               sys.root +
               "/t\"\nunit = \"F\"\n"
               "[humidity]\nfile = \"" +
               sys.root + "/h\"\n";
    }
    void WriteBoth()
    {
        // The order counts: a is the first fan and b the second, which is what --fan 2 selects.
        WriteText(config_path, Head() + FanEntry("nct6775", a) + FanEntry("it8728", b));
    }
    void Run(Process *process, const std::string &tag, const std::vector<std::string> &mode = {},
             const std::string &config = "")
    {
        // An empty config stands for the fixture's own config_path. The mode arguments go after
        // it, and each process of a test needs a tag of its own for its path under the root.
        std::vector<std::string> args = {FUZZYFAND_PATH, "--config",
                                         config.empty() ? config_path : config};
        args.insert(args.end(), mode.begin(), mode.end());
        Start(process, args, sys.root + "/" + tag);
    }
    bool BothNearTarget()
    {
        return WaitUntil([&] { return a.Near(kTargetRpm) && b.Near(kTargetRpm); }, 30);
    }
    void ExpectOwnSettings(const SimFan &fan)
    {
        EXPECT_EQ(fan.Enable(), fan.own_enable) << fan.dir;
        EXPECT_EQ(fan.Pwm(), fan.own_pwm) << fan.dir;
        // The record must be gone as well as the settings put back: access with F_OK gives 0 only
        // while the file can be found.
        EXPECT_NE(access(fan.state_file.c_str(), F_OK), 0) << fan.state_file;
    }
};

// Covers the plain run from start to SIGTERM: take both fans, settle them, keep a record of each,
// then put everything back.
TEST_F(TwoFans, BothFollowTheTargetThroughTheirOwnTablesAndSigtermRestoresBoth)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(BothNearTarget()) << a.Rpm() << " and " << b.Rpm() << " rpm\n" << daemon.Err();
    // The slower fan needs the higher pwm for the same speed.
    EXPECT_GT(b.Pwm(), a.Pwm() + 10) << daemon.Err();
    // The record holds what was found before the daemon took the fan, mode 5 and pwm 77, and not
    // the mode 1 and the pwm it is driven with now.
    EXPECT_EQ(ReadText(a.state_file), "enable=5\npwm=77\npath=" + a.dir + "/pwm2\n");
    EXPECT_EQ(ReadText(b.state_file), "enable=2\npwm=99\npath=" + b.dir + "/pwm1\n");
    daemon.Signal(SIGTERM);
    // Waiting for the exit comes before the check of the settings, since until then the attributes
    // may still hold the daemon's values.
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

// Shows that a stall is handled per fan: only the blocked one leaves the control loop.
TEST_F(TwoFans, OneBlockedRotorGoesToItsMaxPwmWhileTheOtherIsStillControlled)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(BothNearTarget()) << daemon.Err();
    WriteText(a.dir + "/sim_seized", "");
    ASSERT_TRUE(WaitUntil([&] { return a.Pwm() == a.max_pwm; }, 15)) << daemon.Err();
    // Half a second is five periods of 0.1 s, time enough for the stalled fan to leave its max_pwm
    // or for the other to be drawn into the fault.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(a.Pwm(), a.max_pwm);
    EXPECT_TRUE(b.Near(kTargetRpm)) << b.Rpm();
    EXPECT_NE(b.Pwm(), b.max_pwm);
    EXPECT_EQ(CountOf(daemon.Err(), a.dir + "/pwm2: fan stalled"), 1) << daemon.Err();
    // Together with the count before it, this shows that the single stall message belongs to the
    // blocked fan: the other fan logged none and the message was not repeated.
    EXPECT_EQ(CountOf(daemon.Err(), "fan stalled"), 1) << daemon.Err();
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

TEST_F(TwoFans, ASensorFaultSendsEachFanToItsOwnMaxPwm)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(BothNearTarget()) << daemon.Err();
    // Both fans depend on this one temperature file, so removing it must send them to 200 and 180,
    // each its own configured value.
    unlink((sys.root + "/t").c_str());
    EXPECT_TRUE(WaitUntil([&] { return a.Pwm() == a.max_pwm && b.Pwm() == b.max_pwm; }, 5))
        << a.Pwm() << " and " << b.Pwm() << "\n"
        << daemon.Err();
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

TEST_F(TwoFans, SigkillThenRestorePutsBackBoth)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(WaitUntil([&] { return a.Enable() == 1 && b.Enable() == 1; }, 5)) << daemon.Err();
    // SIGKILL cannot be caught, so the daemon has no chance to restore anything. The records it
    // leaves on disk are what --restore has to work from.
    daemon.Signal(SIGKILL);
    // The killed process must be gone before the restore starts. Its exit status is not checked,
    // as it did not end by itself.
    daemon.Wait();
    Process restore;
    Run(&restore, "restore", {"--restore"});
    EXPECT_EQ(restore.Wait(), 0) << restore.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

// A second daemon whose only fan is either one of the two is refused and touches nothing.
TEST_F(TwoFans, ASecondDaemonOnEitherFanIsRefused)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(WaitUntil([&] { return a.Enable() == 1 && b.Enable() == 1; }, 5)) << daemon.Err();
    const std::pair<const char *, SimFan *> fans[] = {{"nct6775", &a}, {"it8728", &b}};
    for (const auto &[hwmon, fan] : fans) {
        std::string other = sys.root + "/" + hwmon + ".toml";
        std::string text = Head() + FanEntry(hwmon, *fan);
        // A lone fan is written as the table [fan] here; 7 is the length of the text being
        // replaced.
        text.replace(text.find("[[fan]]"), 7, "[fan]");
        WriteText(other, text);
        Process second;
        Run(&second, std::string("second-") + hwmon, {}, other);
        EXPECT_EQ(second.Wait(5), 1) << hwmon << ": " << second.Err();
        // The refusal must name the process id of the daemon that holds the fan.
        EXPECT_NE(second.Err().find(std::to_string(daemon.pid)), std::string::npos) << second.Err();
        // Mode 1 and a record still in place show that the refused daemon neither gave the fan
        // back nor removed the record that the running daemon needs at its end.
        EXPECT_EQ(fan->Enable(), 1) << hwmon;
        EXPECT_EQ(access(fan->state_file.c_str(), F_OK), 0) << hwmon;
    }
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

// A daemon of two fans whose second is held by another daemon gives the first back and stops.
TEST_F(TwoFans, AStartThatCannotTakeTheSecondFanGivesTheFirstBack)
{
    std::string single = sys.root + "/b.toml";
    std::string text = Head() + FanEntry("it8728", b);
    text.replace(text.find("[[fan]]"), 7, "[fan]");
    WriteText(single, text);
    Process holder;
    Run(&holder, "holder", {}, single);
    ASSERT_TRUE(WaitUntil([&] { return b.Enable() == 1; }, 5)) << holder.Err();
    // The configuration with both fans lists the free one first and the held one second.
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    EXPECT_EQ(daemon.Wait(5), 1) << daemon.Err();
    EXPECT_NE(daemon.Err().find(std::to_string(holder.pid)), std::string::npos) << daemon.Err();
    ExpectOwnSettings(a);
    EXPECT_EQ(b.Enable(), 1) << "the other daemon still drives its fan";
    holder.Signal(SIGTERM);
    EXPECT_EQ(holder.Wait(), 0) << holder.Err();
    // Only now can this fan have its own settings again: until the holder ended, it was rightly in
    // mode 1 with a record on disk.
    ExpectOwnSettings(b);
}

// Follows one fan out of the configuration and back in over two reloads, while the daemon keeps
// running and the other fan stays driven.
TEST_F(TwoFans, AReloadThatDropsAFanGivesItBackItsOwnSettings)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(BothNearTarget()) << daemon.Err();
    WriteText(config_path, Head() + FanEntry("nct6775", a));
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return b.Enable() == b.own_enable; }, 5)) << daemon.Err();
    ExpectOwnSettings(b);
    EXPECT_EQ(a.Enable(), 1) << "the fan kept stays driven";
    // Saving the settings afresh at the reload would record the daemon's own mode 1 in place of 5,
    // and the final restore would then put back the wrong mode.
    EXPECT_EQ(ReadText(a.state_file), "enable=5\npwm=77\npath=" + a.dir + "/pwm2\n")
        << "its own settings stay those saved at the start";
    // Taken back by the next reload, the fan is driven again from its own settings.
    WriteBoth();
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(BothNearTarget()) << daemon.Err();
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

// A reload to another state_dir moves both fans' records there: what is put back at the end is
// still each fan's own settings from the start.
TEST_F(TwoFans, AReloadToAnotherStateDirMovesBothRecords)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(WaitUntil([&] { return a.Enable() == 1 && b.Enable() == 1; }, 5)) << daemon.Err();
    std::string text = Head() + FanEntry("nct6775", a) + FanEntry("it8728", b);
    // The closing quote in the search text limits the match to the end of the state_dir value,
    // which becomes state2.
    text.replace(text.find("/state\""), 7, "/state2\"");
    WriteText(config_path, text);
    daemon.Signal(SIGHUP);
    // The log line is waited for because the fans stay in mode 1 across the reload, so their
    // attributes would not tell when it is done.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(daemon.Err(), "configuration reloaded") == 1; }, 5))
        << daemon.Err();
    for (SimFan *fan : {&a, &b}) {
        std::string moved = fan->state_file;
        moved.replace(moved.find("/state/"), 7, "/state2/");
        EXPECT_NE(access(fan->state_file.c_str(), F_OK), 0) << fan->state_file;
        EXPECT_EQ(ReadText(moved), "enable=" + std::to_string(fan->own_enable) +
                                       "\npwm=" + std::to_string(fan->own_pwm) +
                                       "\npath=" + fan->dir + "/" + fan->pwm + "\n");
    }
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
    // ExpectOwnSettings looks for the records at their old paths, so the new folder is checked
    // here. With no record left the pattern matches nothing and ls exits with a nonzero status.
    EXPECT_NE(std::system(("ls " + sys.root + "/state2/*.state >/dev/null 2>&1").c_str()), 0);
}

// A pwm attribute that can no longer be written sends that fan back to its own settings while
// the other stays controlled; the fan is taken again once it can be.
TEST_F(TwoFans, OneFanThatTakesNoPwmGoesBackToItsOwnSettingsWhileTheOtherIsControlled)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(BothNearTarget()) << daemon.Err();
    std::string pwm = a.dir + "/pwm2";
    // A folder of the same name takes the place of the attribute, because opening a folder for
    // writing fails even for root, whom file permissions would not stop.
    unlink(pwm.c_str());
    mkdir(pwm.c_str(), 0755);
    ASSERT_TRUE(WaitUntil([&] { return a.Enable() == a.own_enable; }, 3)) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), pwm + ": cannot drive the fan"), 1) << daemon.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(b.Enable(), 1);
    EXPECT_TRUE(b.Near(kTargetRpm)) << b.Rpm();
    rmdir(pwm.c_str());
    // The file comes back holding the fan's own pwm, 77, which is the value the check at the end
    // expects to find.
    WriteText(pwm, std::to_string(a.own_pwm) + "\n");
    ASSERT_TRUE(WaitUntil([&] { return a.Enable() == 1; }, 3)) << daemon.Err();
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

// Another program switching one fan's mode back is undone for that fan, and logged once.
TEST_F(TwoFans, ATakeoverOfOneFanIsUndoneAndLeavesTheOtherAlone)
{
    WriteBoth();
    Process daemon;
    Run(&daemon, "daemon");
    ASSERT_TRUE(WaitUntil([&] { return a.Enable() == 1 && b.Enable() == 1; }, 5)) << daemon.Err();
    // Mode 2 stays in the file until the daemon writes 1 again, so the wait that follows can only
    // end through the daemon's own correction.
    WriteText(b.dir + "/pwm1_enable", "2\n");
    ASSERT_TRUE(WaitUntil([&] { return b.Enable() == 1; }, 3)) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), b.dir + "/pwm1_enable was switched to 2 by another program"), 1)
        << daemon.Err();
    // One such message in the whole log, already matched to the second fan, means that nothing was
    // reported for the first.
    EXPECT_EQ(CountOf(daemon.Err(), "by another program"), 1) << daemon.Err();
    EXPECT_EQ(a.Enable(), 1);
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

// --calibrate sweeps each fan in turn, stores a table per fan and gives each fan back.
TEST_F(TwoFans, CalibrateMeasuresEachFanAndRestoresEach)
{
    WriteBoth();
    Process calibrate;
    Run(&calibrate, "calibrate", {"--calibrate"});
    ASSERT_EQ(calibrate.Wait(80), 0) << calibrate.Err();
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
    // The tables are named like the state records, by chip, device link and pwm attribute, so
    // neither sweep overwrites the other's result.
    for (const char *id : {"hwmon-nct6775-nct6775.656-pwm2", "hwmon-it8728-it87.2608-pwm1"})
        EXPECT_NE(ReadText(sys.root + "/lib/" + id + ".map").find("map = ["), std::string::npos)
            << id << "\n"
            << calibrate.Err();
    EXPECT_EQ(CountOf(calibrate.Out(), "table stored in"), 2) << calibrate.Out();
}

// --calibrate --fan N sweeps the Nth fan alone; a number the configuration has no fan for is a
// usage error that touches nothing.
TEST_F(TwoFans, CalibrateWithFanSweepsThatFanAlone)
{
    WriteBoth();
    Process wrong;
    Run(&wrong, "wrong", {"--calibrate", "--fan", "3"});
    // Status 2 marks the usage error, unlike the status 1 of a start that is refused.
    EXPECT_EQ(wrong.Wait(5), 2) << wrong.Err();
    EXPECT_NE(wrong.Err().find("the configuration has 2 fans"), std::string::npos) << wrong.Err();
    Process calibrate;
    Run(&calibrate, "calibrate", {"--calibrate", "--fan", "2"});
    bool a_taken = false;
    // The condition never holds, so the wait runs its full time and serves to sample the first
    // fan's mode. a_taken keeps any change it sees, even if the mode is back to 5 by the next
    // look.
    WaitUntil(
        [&] {
            a_taken = a_taken || a.Enable() != a.own_enable;
            return false;
        },
        1);
    ASSERT_EQ(calibrate.Wait(60), 0) << calibrate.Err();
    EXPECT_FALSE(a_taken) << "the first fan is not swept";
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
    // access gives -1 for a file that is not there: the second fan must have a table and the first
    // must have none.
    EXPECT_NE(access((sys.root + "/lib/hwmon-it8728-it87.2608-pwm1.map").c_str(), F_OK), -1);
    EXPECT_EQ(access((sys.root + "/lib/hwmon-nct6775-nct6775.656-pwm2.map").c_str(), F_OK), -1);
}

// --check-config looks every fan up as the start does, and names the entry whose fan fails.
struct FanLookUp {
    const char *name;
    std::string second; // the second [[fan]] entry, at line 15
    // The exit status expected of --check-config, and the pieces of text that must each appear
    // somewhere in its output.
    int status;
    std::vector<std::string> says;
};

// GoogleTest finds this function by its name and argument type and uses it to print a failing case
// by name instead of as raw bytes.
void PrintTo(const FanLookUp &c, std::ostream *out)
{
    *out << c.name;
}

// TwoFans already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TwoFanLookUps : public TwoFans, public ::testing::WithParamInterface<FanLookUp>
{
};

TEST_P(TwoFanLookUps, CheckConfigFindsEachFanOrNamesTheEntry)
{
    const FanLookUp &c = GetParam();
    WriteText(config_path, Head() + FanEntry("nct6775", a) + c.second);
    Process check;
    Run(&check, "check", {"--check-config"});
    EXPECT_EQ(check.Wait(5), c.status) << check.Err();
    for (const std::string &part : c.says)
        EXPECT_NE((check.Out() + check.Err()).find(part), std::string::npos)
            << part << "\n"
            << check.Out() << check.Err();
    // No daemon runs in this test, so unchanged settings and absent records show that the check
    // itself took no fan.
    ExpectOwnSettings(a);
    ExpectOwnSettings(b);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoFanLookUps,
    ::testing::Values(FanLookUp{"BothFound",
                                "[[fan]]\nhwmon = \"it8728\"\npwm = \"pwm1\"\ntach = \"fan1\"\n",
                                0,
                                {"fan nct6775 hwmon3 (nct6775.656) pwm2",
                                 "; fan it8728 hwmon4 (it87.2608) pwm1"}},
                      FanLookUp{"SecondDeviceMissing",
                                "[[fan]]\nhwmon = \"it8790\"\npwm = \"pwm1\"\ntach = \"fan1\"\n",
                                1,
                                {"fan at line 15: "}},
                      // Named once by the device's name alone and once with its device link too.
                      FanLookUp{
                          "SameAttributeByTwoNames",
                          "[[fan]]\nhwmon = \"nct6775\"\ndevice = \"nct6775.656\"\npwm = "
                          "\"pwm2\"\ntach = \"fan2\"\n",
                          1,
                          {"fan at line 15: ", "/pwm2 is driven by the fan at line 10 already"}}));

} // namespace
