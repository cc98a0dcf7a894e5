// hwmon renumbered while running, as after a resume: a sensor or a fan whose hwmonN folder went
// away is held safe, found again by name under another number, and driven there to the end.
#include <gtest/gtest.h>

#include "one_fan_tree.h"

namespace
{

class Renumbered : public OneFanTree
{
  protected:
    // Takes a device's hwmonN folder out of the tree, as a suspended driver does.
    std::string Hide(const std::string &dir)
    {
        std::string entry = dir.substr(dir.rfind('/') + 1);
        std::string away = dir.substr(0, dir.rfind('/')) + "/away";
        EXPECT_EQ(rename(dir.c_str(), away.c_str()), 0);
        EXPECT_EQ(unlink((sys.HwmonRoot() + "/" + entry).c_str()), 0);
        return away;
    }
    // Brings a hidden folder back as hwmon<number>, the same files renamed or new files made
    // as a driver that probes again makes them; returns its new path.
    std::string Return(const std::string &away, const std::string &dev, int number,
                       bool new_files = false)
    {
        std::string entry = "hwmon" + std::to_string(number);
        std::string dir = away.substr(0, away.rfind('/')) + "/" + entry;
        if (new_files)
            EXPECT_EQ(
                std::system(("cp -a '" + away + "' '" + dir + "' && rm -r '" + away + "'").c_str()),
                0);
        else
            EXPECT_EQ(rename(away.c_str(), dir.c_str()), 0);
        EXPECT_EQ(symlink(("../../devices/platform/" + dev + "/hwmon/" + entry).c_str(),
                          (sys.HwmonRoot() + "/" + entry).c_str()),
                  0);
        return dir;
    }
};

TEST_F(Renumbered, SensorIsHeldAtMaxPwmThenReadUnderItsNewNumber)
{
    WriteText(config_path, ConfigText());
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    int controlled = Pwm();
    std::string away = Hide(sensor_dir);
    ASSERT_TRUE(WaitUntil([&] { return Pwm() == kMaxPwm; }, 3)) << daemon.Err();
    sensor_dir = Return(away, "1-0044", 11);
    ASSERT_TRUE(WaitUntil([&] { return Pwm() == controlled; }, 3)) << daemon.Err();
    std::string log = daemon.Err();
    EXPECT_EQ(CountOf(log, "temperature sensor came back as sht3x hwmon11 (1-0044) temp1_input"), 1)
        << log;
    EXPECT_EQ(CountOf(log, "humidity sensor came back as sht3x hwmon11 (1-0044) humidity1_input"),
              1)
        << log;
    EXPECT_LT(log.find("temperature sensor failed"), log.find("came back")) << log;
    StopAndExpectRestored(&daemon);
}

struct Comeback {
    const char *name;
    int number;     // the hwmonN the fan comes back as; it was hwmon3
    bool new_files; // the driver made its files again rather than the folder being renamed
};

void PrintTo(const Comeback &comeback, std::ostream *out)
{
    *out << comeback.name;
}

class RenumberedFan : public Renumbered, public ::testing::WithParamInterface<Comeback>
{
};

TEST_P(RenumberedFan, IsDrivenAndRestoredAtItsNewNumberAndStaysLocked)
{
    WriteText(config_path, ConfigText());
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    int controlled = Pwm();
    std::string away = Hide(fan_dir);
    ASSERT_TRUE(WaitUntil(
        [&] { return daemon.Err().find("cannot drive the fan") != std::string::npos; }, 3))
        << daemon.Err();
    // The driver comes back from the resume with the chip's own settings.
    WriteText(away + "/pwm2_enable", std::to_string(kOwnEnable) + "\n");
    WriteText(away + "/pwm2", "255\n");
    fan_dir = Return(away, "nct6775.656", GetParam().number, GetParam().new_files);
    ASSERT_TRUE(WaitUntil([&] { return Enable() == 1 && Pwm() == controlled; }, 3)) << daemon.Err();
    std::string entry = "hwmon" + std::to_string(GetParam().number);
    EXPECT_EQ(CountOf(daemon.Err(), "fan came back as nct6775 " + entry + " (nct6775.656) pwm2"), 1)
        << daemon.Err();
    EXPECT_EQ(ReadText(StateFile()), "enable=" + std::to_string(kOwnEnable) + "\npwm=" +
                                         std::to_string(kOwnPwm) + "\npath=" + fan_dir + "/pwm2\n");
    Process restore;
    Run(&restore, "--restore", "restore");
    EXPECT_NE(restore.Wait(5), 0) << restore.Err();
    EXPECT_NE(restore.Err().find("driven by another fuzzyfand (pid " + std::to_string(daemon.pid)),
              std::string::npos)
        << restore.Err();
    StopAndExpectRestored(&daemon);
}

INSTANTIATE_TEST_SUITE_P(Comebacks, RenumberedFan,
                         ::testing::Values(Comeback{"SameFilesUnderAnotherNumber", 9, false},
                                           Comeback{"NewFilesUnderAnotherNumber", 9, true},
                                           Comeback{"NewFilesUnderItsOldNumber", 3, true}),
                         [](const ::testing::TestParamInfo<Comeback> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
