// One sensor device and one fan on a fake hwmon tree, with a configuration written for them:
// the ground of the tests of hostile files, planted state files and a second fuzzyfand.
#ifndef FUZZYFAND_TEST_ONE_FAN_TREE_H
#define FUZZYFAND_TEST_ONE_FAN_TREE_H

#include "fake_hwmon.h"

constexpr int kOwnEnable = 5; // the chip's automatic mode before the daemon takes over
constexpr int kOwnPwm = 77;
constexpr int kMaxPwm = 200; // the configured safe speed, told apart from 255

class OneFanTree : public ::testing::Test
{
  protected:
    FakeSys sys;
    std::string sensor_dir, fan_dir, config_path;

    void SetUp() override
    {
        sensor_dir = sys.AddDevice(6, "sht3x", "1-0044");
        WriteText(sensor_dir + "/temp1_input", "22222\n");
        WriteText(sensor_dir + "/humidity1_input", "45000\n");
        fan_dir = sys.AddDevice(3, "nct6775", "nct6775.656");
        WriteText(fan_dir + "/pwm2_enable", std::to_string(kOwnEnable) + "\n");
        WriteText(fan_dir + "/pwm2", std::to_string(kOwnPwm) + "\n");
        WriteText(fan_dir + "/fan2_input", "0\n");
        config_path = sys.root + "/fuzzyfand.toml";
    }

    // A fan without tach, driven through its map, with its state in state_dir.
    std::string ConfigText(const std::string &state_dir = "", double period = 0.3)
    {
        return "period = " + std::to_string(period) + "\nhwmon_root = \"" + sys.HwmonRoot() +
               "\"\nstate_dir = \"" + (state_dir.empty() ? sys.root + "/state" : state_dir) +
               "\"\ncalibration_dir = \"" + sys.root +
               "/lib\"\n[temperature]\nhwmon = \"sht3x\"\ninput = \"temp1\"\n"
               "[humidity]\nhwmon = \"sht3x\"\ninput = \"humidity1\"\n"
               "[fan]\nhwmon = \"nct6775\"\npwm = \"pwm2\"\nmax_pwm = " +
               std::to_string(kMaxPwm) + "\nmap = [[0, 0], [40, 0], [255, 1500]]\n";
    }

    void Run(Process *process, const std::string &mode, const std::string &tag,
             const std::string &config = "")
    {
        std::vector<std::string> args = {FUZZYFAND_PATH, "--config",
                                         config.empty() ? config_path : config};
        if (!mode.empty())
            args.push_back(mode);
        Start(process, args, sys.root + "/" + tag);
    }

    // Starts the daemon on the configuration written and waits until it drives the fan.
    bool StartControlling(Process *daemon, const std::string &tag = "daemon",
                          const std::string &config = "")
    {
        Run(daemon, "", tag, config);
        return WaitUntil([&] { return Controlling(); }, 5);
    }

    int Pwm()
    {
        return ReadInt(fan_dir + "/pwm2");
    }
    int Enable()
    {
        return ReadInt(fan_dir + "/pwm2_enable");
    }
    bool Controlling()
    {
        return Enable() == 1 && Pwm() != kOwnPwm;
    }
    // The fan's state file in the default state_dir.
    std::string StateFile()
    {
        return sys.root + "/state/hwmon-nct6775-nct6775.656-pwm2.state";
    }

    // Stops the daemon as systemd does and checks that the fan has its own settings back.
    void StopAndExpectRestored(Process *daemon, int enable = kOwnEnable, int pwm = kOwnPwm)
    {
        daemon->Signal(SIGTERM);
        EXPECT_EQ(daemon->Wait(5), 0) << daemon->Err();
        EXPECT_EQ(Enable(), enable);
        EXPECT_EQ(Pwm(), pwm);
        EXPECT_NE(access(StateFile().c_str(), F_OK), 0) << "the state file is removed";
    }
};

#endif
