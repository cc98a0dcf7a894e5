// fuzzyfand against hostile files in place of the ones it reads: a FIFO without a writer, an
// endless device, a sensor value longer than its buffer, a configuration over the size limit.
// None may hold the daemon up or be read in part.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "one_fan_tree.h"

namespace
{

constexpr double kPeriod = 0.3;

// What takes the place of a sensor's file.
struct HostileSensor {
    const char *name;
    const char *kind; // "fifo", "link" (to target) or "text"
    std::string content;
};

// Prints the case's name rather than its bytes, so test names stay the same from build to build.
void PrintTo(const HostileSensor &c, std::ostream *out)
{
    *out << c.name;
}

class HostileSensors : public OneFanTree, public ::testing::WithParamInterface<HostileSensor>
{
};

TEST_P(HostileSensors, AreAFailedSensorWithinAPeriodAndSigtermStillRestores)
{
    const HostileSensor &hostile = GetParam();
    WriteText(config_path, ConfigText("", kPeriod));
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    int controlled = Pwm();
    std::string path = sensor_dir + "/temp1_input";
    unlink(path.c_str());
    std::string kind = hostile.kind;
    if (kind == "fifo")
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    else if (kind == "link")
        ASSERT_EQ(symlink(hostile.content.c_str(), path.c_str()), 0);
    else
        WriteText(path, hostile.content);
    auto faulted = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return Pwm() == kMaxPwm; }, 3)) << daemon.Err();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - faulted).count();
    // One period, and time for the test and the daemon to be scheduled on a busy machine.
    EXPECT_LE(seconds, kPeriod + 0.3) << "max_pwm within one period";
    EXPECT_EQ(CountOf(daemon.Err(), "temperature sensor failed"), 1) << daemon.Err();

    unlink(path.c_str());
    WriteText(path, "22222\n");
    ASSERT_TRUE(WaitUntil([&] { return Pwm() == controlled; }, 3)) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), "control resumes"), 1) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileSensors,
    ::testing::Values(HostileSensor{"FifoWithoutAWriter", "fifo", ""},
                      HostileSensor{"LinkToAnEndlessDevice", "link", "/dev/zero"},
                      // 2.5e63 m°C in 65 bytes, which a 64-byte read would cut to 2.5.
                      HostileSensor{"ValueLongerThanTheBuffer", "text",
                                    "2.5" + std::string(60, '0') + "e3\n"}),
    [](const ::testing::TestParamInfo<HostileSensor> &info) {
        return std::string(info.param.name);
    });

TEST_F(OneFanTree, ConfigurationThatIsAFifoIsRefusedAtStartAndOnSighup)
{
    std::string fifo = sys.root + "/fifo.toml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const char *mode : {"--check-config", "", "--restore"}) {
        Process start;
        Run(&start, mode, "start", fifo);
        EXPECT_EQ(start.Wait(5), 2) << mode << ": " << start.Err();
        EXPECT_NE(start.Err().find(fifo + ": a FIFO, not a regular file"), std::string::npos)
            << start.Err();
    }
    EXPECT_EQ(Enable(), kOwnEnable);
    EXPECT_EQ(Pwm(), kOwnPwm);

    WriteText(config_path, ConfigText());
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    unlink(config_path.c_str());
    ASSERT_EQ(mkfifo(config_path.c_str(), 0644), 0);
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(
        WaitUntil([&] { return daemon.Err().find("reload refused") != std::string::npos; }, 3))
        << daemon.Err();
    EXPECT_NE(daemon.Err().find("a FIFO, not a regular file"), std::string::npos) << daemon.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(Enable(), 1) << "the running configuration stays";
    StopAndExpectRestored(&daemon);
}

TEST_F(OneFanTree, ConfigurationOverOneMebibyteIsRefusedNotCut)
{
    constexpr std::size_t kLimit = 1 << 20;
    // Padding in a comment puts the limit right after "max_pwm = 2" of "max_pwm = 255".
    std::string head = ConfigText();
    head.erase(head.find("max_pwm = "), std::strlen("max_pwm = 200\n"));
    std::size_t padding = kLimit - head.size() - std::strlen("max_pwm = 2") - 2;
    std::string text = head + "#" + std::string(padding, 'x') + "\nmax_pwm = 255\n";
    ASSERT_EQ(text.find("max_pwm = 2") + std::strlen("max_pwm = 2"), kLimit);
    WriteText(config_path, text);
    for (const char *mode : {"--check-config", ""}) {
        Process check;
        Run(&check, mode, "check");
        EXPECT_EQ(check.Wait(5), 2) << check.Err();
        EXPECT_NE(check.Err().find(config_path + ": larger than 1048576 bytes"), std::string::npos)
            << check.Err();
    }
    EXPECT_EQ(Enable(), kOwnEnable);
    // At the limit exactly, the file is read whole.
    std::string last = "\nmax_pwm = 200";
    WriteText(config_path,
              head + "#" + std::string(kLimit - head.size() - 1 - last.size(), 'x') + last);
    ASSERT_EQ(ReadText(config_path).size(), kLimit);
    Process limit;
    Run(&limit, "--check-config", "limit");
    EXPECT_EQ(limit.Wait(5), 0) << limit.Err();
}

TEST_F(OneFanTree, PasswordFileThatIsAFifoIsRefusedAtStart)
{
    std::string fifo = sys.root + "/password";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteText(config_path, ConfigText() +
                               "[mqtt]\nhost = \"127.0.0.1\"\nport = 1\n"
                               "username = \"fuzzyfan\"\npassword_file = \"" +
                               fifo + "\"\ndevice_id = \"bath\"\ndiscovery_prefix = \"\"\n");
    Process daemon;
    Run(&daemon, "", "daemon");
    EXPECT_EQ(daemon.Wait(5), 1) << daemon.Err();
    EXPECT_NE(daemon.Err().find("password_file " + fifo + ": not a regular file"),
              std::string::npos)
        << daemon.Err();
    EXPECT_EQ(Enable(), kOwnEnable);
    EXPECT_EQ(Pwm(), kOwnPwm);
}

TEST_F(OneFanTree, CalibrationTableThatIsAFifoIsIgnoredWithAWarning)
{
    std::string text = ConfigText() + "tach = \"fan2\"\n";
    FakeSys::Mkdir(sys.root + "/lib");
    std::string table = sys.root + "/lib/hwmon-nct6775-nct6775.656-pwm2.map";
    ASSERT_EQ(mkfifo(table.c_str(), 0644), 0);
    WriteText(config_path, text);
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    EXPECT_NE(daemon.Err().find("ignoring the calibration: " + table + ": a FIFO"),
              std::string::npos)
        << daemon.Err();
    StopAndExpectRestored(&daemon);
}

TEST_F(OneFanTree, DeviceWhoseNameIsAFifoDoesNotHoldUpTheStart)
{
    std::string decoy = sys.AddDevice(1, "acpitz", "LNXTHERM:00");
    unlink((decoy + "/name").c_str());
    ASSERT_EQ(mkfifo((decoy + "/name").c_str(), 0644), 0);
    WriteText(config_path, ConfigText());
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

} // namespace
