// fuzzyfand --detect as a real process on fake hwmon trees: a CPU's and a drive's sensors, a
// FIFO, unreadable files and links out of the tree beside the room's sensor and fan. It must
// list them all, never hang, choose the room's devices, print a configuration that
// --check-config passes against the same root, and write nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "config.h"
#include "fake_hwmon.h"

namespace
{

constexpr double kSeconds = 10; // far more than a listing takes; a hang is killed and fails

// Writes each attribute of a device's folder with its value and a newline, as sysfs shows them.
void WriteAttributes(const std::string &dir,
                     const std::vector<std::pair<const char *, const char *>> &attributes)
{
    for (const auto &[name, value] : attributes)
        WriteText(dir + "/" + name, std::string(value) + "\n");
}

class Detect : public ::testing::Test
{
  protected:
    FakeSys sys;

    Process RunDetect(const std::string &root, const std::string &tag = "detect")
    {
        Process detect;
        Start(&detect, {FUZZYFAND_PATH, "--detect", root}, sys.root + "/" + tag);
        return detect;
    }

    // Saves the output as a configuration and checks it as the daemon's start would.
    void ExpectPassesCheckConfig(const std::string &text)
    {
        std::string path = sys.root + "/detected.toml";
        WriteText(path, text);
        Process check;
        Start(&check, {FUZZYFAND_PATH, "--config", path, "--check-config"}, sys.root + "/check");
        EXPECT_EQ(check.Wait(kSeconds), 0) << check.Err() << "\n" << text;
        EXPECT_NE(check.Out().find("configuration is valid"), std::string::npos) << check.Out();
    }

    static Config Parsed(const std::string &text)
    {
        Config config;
        std::string error;
        EXPECT_TRUE(ParseConfig(text, "detected.toml", &config, &error)) << error << "\n" << text;
        return config;
    }
};

// hwmonN entries as the kernel has them, before the room's sensor and fan: every kind of decoy.
TEST_F(Detect, ChoosesTheRoomSensorAndFanOverEveryDecoyAndWritesNothing)
{
    std::string outside = sys.root + "/outside";
    FakeSys::Mkdir(outside);
    WriteAttributes(outside, {{"humidity", "48000"}, {"pwm", "120"}});

    std::string cpu = sys.AddDevice(0, "coretemp", "coretemp.0");
    // A label with a terminal escape and a byte that is not UTF-8, which no TOML comment holds.
    WriteAttributes(cpu, {{"temp1_input", "45000"},
                          {"temp1_label", "Package id 0"},
                          {"temp2_input", "43000"},
                          {"temp2_label", "Core\x1b[1m 0\xff"}});
    std::string drive = sys.AddDevice(1, "nvme", "nvme0");
    WriteAttributes(drive, {{"temp1_input", "38850"}, {"temp1_label", "Composite"}});
    // A FIFO without a writer where an attribute should be.
    std::string fifo = sys.AddDevice(2, "si7020", "1-0040");
    ASSERT_EQ(mkfifo((fifo + "/temp1_input").c_str(), 0644), 0);
    WriteText(fifo + "/humidity1_input", "50000\n");
    // Files that cannot be read: no permission (root reads it anyway) and a folder.
    std::string unreadable = sys.AddDevice(3, "htu21", "1-0041");
    WriteText(unreadable + "/temp1_input", "21000\n", 0);
    FakeSys::Mkdir(unreadable + "/humidity1_input");
    // An attribute that is a link out of the tree.
    std::string linked = sys.AddDevice(4, "hih6130", "1-0027");
    WriteText(linked + "/temp1_input", "21500\n");
    ASSERT_EQ(symlink((outside + "/humidity").c_str(), (linked + "/humidity1_input").c_str()), 0);
    // A name that is a FIFO.
    std::string nameless = sys.AddDevice(5, "x", "1-0042");
    unlink((nameless + "/name").c_str());
    ASSERT_EQ(mkfifo((nameless + "/name").c_str(), 0644), 0);
    WriteAttributes(nameless, {{"temp1_input", "20000"}, {"humidity1_input", "50000"}});
    // The board: a pwm linked out of the tree with a tach, one without a tach, the room's fan.
    std::string board = sys.AddDevice(6, "nct6775", "nct6775.656");
    ASSERT_EQ(symlink((outside + "/pwm").c_str(), (board + "/pwm1").c_str()), 0);
    WriteAttributes(board, {{"pwm1_enable", "5"},
                            {"fan1_input", "900"},
                            {"pwm2", "100"},
                            {"pwm2_enable", "2"},
                            {"pwm3", "77"},
                            {"pwm3_enable", "5"},
                            {"fan3_input", "1200"}});
    // The room's sensor, its class entry an absolute link.
    std::string room = sys.AddDevice(7, "sht3x", "1-0044");
    unlink((sys.HwmonRoot() + "/hwmon7").c_str());
    ASSERT_EQ(symlink(room.c_str(), (sys.HwmonRoot() + "/hwmon7").c_str()), 0);
    WriteAttributes(room, {{"temp1_input", "22220"}, {"humidity1_input", "45000"}});

    Process detect = RunDetect(sys.HwmonRoot());
    ASSERT_EQ(detect.Wait(kSeconds), 0) << detect.Err() << detect.Out();
    std::string out = detect.Out();
    // The listing: names, device links, readings in °C, %RH and rpm, modes, what cannot be read.
    for (const char *listed : {"hwmon0: coretemp (device coretemp.0)",
                               "temp1 45.00 C \"Package id 0\"",
                               "temp2 43.00 C \"Core?[1m 0?\"",
                               "hwmon1: nvme (device nvme0)",
                               "temp1 38.85 C \"Composite\"",
                               "hwmon2: si7020 (device 1-0040)",
                               "a FIFO, not a regular file",
                               "humidity1 50.00 %",
                               "hwmon3: htu21 (device 1-0041)",
                               "a directory, not a regular file",
                               "hwmon4: hih6130 (device 1-0027)",
                               "humidity1 cannot be read",
                               "a symbolic link",
                               "hwmon5: no name",
                               "hwmon6: nct6775 (device nct6775.656)",
                               "pwm1 cannot be read",
                               "pwm2 mode 2 (automatic), pwm 100; no tach",
                               "pwm3 mode 5 (automatic), pwm 77; tach fan3 1200 rpm",
                               "hwmon7: sht3x (device 1-0044)",
                               "temp1 22.22 C",
                               "humidity1 45.00 %"})
        EXPECT_NE(out.find(listed), std::string::npos) << listed << "\n" << out;

    Config config = Parsed(out);
    EXPECT_EQ(config.hwmon_root, sys.HwmonRoot());
    EXPECT_EQ(config.temperature.hwmon, "sht3x");
    EXPECT_EQ(config.temperature.device, "1-0044");
    EXPECT_EQ(config.temperature.input, "temp1");
    EXPECT_EQ(config.humidity.hwmon, "sht3x");
    EXPECT_EQ(config.humidity.input, "humidity1");
    EXPECT_EQ(config.fan.hwmon, "nct6775");
    EXPECT_EQ(config.fan.device, "nct6775.656");
    EXPECT_EQ(config.fan.pwm, "pwm3");
    EXPECT_EQ(config.fan.tach, "fan3");
    ExpectPassesCheckConfig(out);

    // Only read: every pwm and mode as it was.
    EXPECT_EQ(ReadText(outside + "/pwm"), "120\n");
    EXPECT_EQ(ReadText(board + "/pwm2"), "100\n");
    EXPECT_EQ(ReadText(board + "/pwm2_enable"), "2\n");
    EXPECT_EQ(ReadText(board + "/pwm3"), "77\n");
    EXPECT_EQ(ReadText(board + "/pwm3_enable"), "5\n");
}

TEST_F(Detect, FanWithoutATachGetsAPlaceholderMapThatPassesTheCheck)
{
    std::string room = sys.AddDevice(0, "sht3x", "1-0044");
    WriteAttributes(room, {{"temp1_input", "22220"}, {"humidity1_input", "45000"}});
    std::string fan = sys.AddDevice(1, "pwmfan", "pwm-fan");
    WriteAttributes(fan, {{"pwm1", "0"}, {"pwm1_enable", "1"}});

    Process detect = RunDetect(sys.HwmonRoot());
    ASSERT_EQ(detect.Wait(kSeconds), 0) << detect.Err() << detect.Out();
    Config config = Parsed(detect.Out());
    EXPECT_EQ(config.fan.hwmon, "pwmfan");
    EXPECT_EQ(config.fan.device, "pwm-fan");
    EXPECT_EQ(config.fan.pwm, "pwm1");
    EXPECT_EQ(config.fan.tach, "");
    EXPECT_GE(config.fan.map.count, 2);
    EXPECT_NE(detect.Out().find("placeholder"), std::string::npos) << detect.Out();
    ExpectPassesCheckConfig(detect.Out());
}

// The configuration takes only an absolute hwmon_root, so a relative folder is written as one.
TEST_F(Detect, RelativeRootIsWrittenAsAnAbsoluteOne)
{
    std::string room = sys.AddDevice(0, "sht3x", "1-0044");
    WriteAttributes(room, {{"temp1_input", "22220"}, {"humidity1_input", "45000"}});
    std::string fan = sys.AddDevice(1, "nct6775", "nct6775.656");
    WriteAttributes(fan, {{"pwm2", "77"}, {"pwm2_enable", "5"}, {"fan2_input", "1200"}});

    Process detect;
    Start(&detect,
          {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" --detect class/hwmon", sys.root,
           FUZZYFAND_PATH},
          sys.root + "/detect");
    ASSERT_EQ(detect.Wait(kSeconds), 0) << detect.Err() << detect.Out();
    char absolute[PATH_MAX];
    ASSERT_TRUE(realpath(sys.HwmonRoot().c_str(), absolute));
    EXPECT_EQ(Parsed(detect.Out()).hwmon_root, absolute);
    ExpectPassesCheckConfig(detect.Out());
}

TEST_F(Detect, NothingFittingIsSaidWithStatusOneAndTheListingStillPrinted)
{
    std::string cpu = sys.AddDevice(0, "k10temp", "0000:00:18.3");
    WriteText(cpu + "/temp1_input", "52000\n");
    std::string drive = sys.AddDevice(1, "drivetemp", "0:0:0:0");
    WriteText(drive + "/temp1_input", "33000\n");
    std::string board = sys.AddDevice(2, "it87", "it87.2608");
    ASSERT_EQ(symlink("/dev/zero", (board + "/pwm1").c_str()), 0);
    WriteText(board + "/pwm1_enable", "2\n");

    Process detect = RunDetect(sys.HwmonRoot());
    EXPECT_EQ(detect.Wait(kSeconds), 1) << detect.Err();
    EXPECT_NE(detect.Err().find("no room sensor under " + sys.HwmonRoot()), std::string::npos)
        << detect.Err();
    EXPECT_NE(detect.Err().find("no fan under " + sys.HwmonRoot()), std::string::npos)
        << detect.Err();
    for (const char *listed : {"k10temp", "temp1 52.00 C", "drivetemp", "temp1 33.00 C", "it87"})
        EXPECT_NE(detect.Out().find(listed), std::string::npos) << listed << "\n" << detect.Out();
    EXPECT_EQ(detect.Out().find("[fan]"), std::string::npos) << detect.Out();
}

TEST_F(Detect, RootThatCannotBeListedIsStatusOne)
{
    Process detect = RunDetect(sys.root + "/missing");
    EXPECT_EQ(detect.Wait(kSeconds), 1);
    EXPECT_NE(detect.Err().find(sys.root + "/missing"), std::string::npos) << detect.Err();
}

} // namespace
