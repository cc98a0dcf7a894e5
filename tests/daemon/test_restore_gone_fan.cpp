// fuzzyfand --restore, the unit's ExecStopPost, where the configured fan's device is gone: with
// nothing saved there is nothing to do (status 0); settings saved for it that cannot be put back
// are a failure (status 1).
#include <gtest/gtest.h>

#include "fake_hwmon.h"

namespace
{

class RestoreGoneFanTest : public ::testing::Test
{
  protected:
    FakeSys sys;
    std::string config_path = sys.root + "/fuzzyfand.toml";

    void SetUp() override
    {
        std::string sensor = sys.AddDevice(0, "sht3x", "1-0044");
        WriteText(sensor + "/temp1_input", "22222\n");
        WriteText(sensor + "/humidity1_input", "45000\n");
        WriteText(config_path, "period = 0.1\nhwmon_root = \"" + sys.HwmonRoot() +
                                   "\"\nstate_dir = \"" + sys.root +
                                   "/state\"\ncalibration_dir = \"" + sys.root +
                                   "/lib\"\n[temperature]\nhwmon = \"sht3x\"\ninput = \"temp1\"\n"
                                   "[humidity]\nhwmon = \"sht3x\"\ninput = \"humidity1\"\n"
                                   "[fan]\nhwmon = \"nct6775\"\npwm = \"pwm2\"\n"
                                   "map = [[0, 0], [40, 0], [255, 1500]]\n");
    }

    int Run(const std::string &mode, const std::string &tag, Process *process)
    {
        Start(process, {FUZZYFAND_PATH, "--config", config_path, mode}, sys.root + "/" + tag);
        return process->Wait();
    }
};

TEST_F(RestoreGoneFanTest, NothingSavedForAGoneFanIsStatusZero)
{
    // With the state folder there but empty, and with no state folder at all.
    for (bool state_dir : {true, false}) {
        if (!state_dir)
            rmdir((sys.root + "/state").c_str());
        Process restore;
        EXPECT_EQ(Run("--restore", state_dir ? "empty" : "none", &restore), 0) << restore.Err();
    }
}

TEST_F(RestoreGoneFanTest, SavedSettingsOfAGoneFanAreAFailure)
{
    std::string fan = sys.AddDevice(3, "nct6775", "nct6775.656");
    WriteText(fan + "/pwm2_enable", "5\n");
    WriteText(fan + "/pwm2", "77\n");
    Process daemon;
    Start(&daemon, {FUZZYFAND_PATH, "--config", config_path}, sys.root + "/daemon");
    ASSERT_TRUE(WaitUntil([&] { return ReadInt(fan + "/pwm2_enable") == 1; }, 5)) << daemon.Err();
    daemon.Signal(SIGKILL);
    daemon.Wait();
    // The device goes away with the daemon's record of its settings still in state_dir.
    unlink((sys.HwmonRoot() + "/hwmon3").c_str());
    std::system(("rm -rf '" + sys.root + "/devices/platform/nct6775.656'").c_str());
    Process restore;
    EXPECT_EQ(Run("--restore", "restore", &restore), 1) << restore.Err();
}

} // namespace
