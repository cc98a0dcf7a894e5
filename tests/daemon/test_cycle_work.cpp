// Less work per period: the pwm is written only when it changes, a pwm another program wrote is
// put back, and the daemon wakes once a period, with a systemd watchdog as without one.
#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "one_fan_tree.h"

namespace
{

class CycleWork : public OneFanTree
{
  protected:
    // The writes to the fan's pwm file from now on, as inotify sees them close.
    int WatchPwmWrites()
    {
        int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(inotify_add_watch(fd, (fan_dir + "/pwm2").c_str(), IN_CLOSE_WRITE), 0);
        return fd;
    }
    static int CountWrites(int fd)
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
            for (char *at = buffer; at < buffer + got;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(at)->len)
                count++;
        return count;
    }
};

TEST_F(CycleWork, PwmIsWrittenOnlyWhenItChanges)
{
    WriteText(config_path, ConfigText("", 0.1));
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    int controlled = Pwm();
    int watch = WatchPwmWrites();
    // About 15 periods with the same readings: the same pwm is not written again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(CountWrites(watch), 0) << "pwm " << Pwm();
    EXPECT_EQ(Pwm(), controlled);
    // A hot room asks for another pwm, which is written.
    WriteText(sensor_dir + "/temp1_input", "40000\n");
    ASSERT_TRUE(WaitUntil([&] { return Pwm() != controlled; }, 3)) << daemon.Err();
    EXPECT_GE(CountWrites(watch), 1);
    close(watch);
    StopAndExpectRestored(&daemon);
}

TEST_F(CycleWork, PwmAnotherProgramWroteIsPutBack)
{
    WriteText(config_path, ConfigText("", 0.1));
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon)) << daemon.Err();
    int controlled = Pwm();
    for (int other : {33, 250, 0}) {
        WriteText(fan_dir + "/pwm2", std::to_string(other) + "\n");
        ASSERT_TRUE(WaitUntil([&] { return Pwm() == controlled; }, 2)) << other << " stayed\n"
                                                                       << daemon.Err();
    }
    EXPECT_EQ(CountOf(daemon.Err(), "pwm2 was set to 33 by another program"), 1) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), "by another program"), 1) << "logged once a minute";
    StopAndExpectRestored(&daemon);
}

// A chip with 6 pwm bits keeps a written pwm rounded down to a multiple of 4, which reads back
// so: the daemon takes that for its own write, neither rewriting it nor blaming another program.
TEST_F(CycleWork, PwmThatTheChipRoundsIsNotWrittenAgain)
{
    std::atomic<bool> stop{false};
    std::atomic<int> unrounded_writes{0};
    int watch = WatchPwmWrites();
    std::thread chip([&] {
        pollfd ready{watch, POLLIN, 0};
        while (!stop)
            if (poll(&ready, 1, 20) > 0 && CountWrites(watch) > 0) {
                int pwm = ReadInt(fan_dir + "/pwm2");
                if (pwm % 4 != 0) {
                    unrounded_writes++;
                    WriteText(fan_dir + "/pwm2", std::to_string(pwm & ~3) + "\n");
                }
            }
    });
    // This map gives a pwm of 129 for 72 F and 45 %, which the chip keeps as 128.
    std::string config = ConfigText("", 0.1);
    config.replace(config.find("1500]"), 4, "1490");
    WriteText(config_path, config);
    Process daemon;
    bool controlling = StartControlling(&daemon);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop = true;
    chip.join();
    close(watch);
    ASSERT_TRUE(controlling) << daemon.Err();
    EXPECT_EQ(Pwm() % 4, 0);
    EXPECT_EQ(unrounded_writes, 1) << "the daemon wrote its pwm again";
    EXPECT_EQ(CountOf(daemon.Err(), "by another program"), 0) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

// The context switches of a process that it asked for by blocking.
long VoluntarySwitches(pid_t pid)
{
    std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    std::size_t at = status.find("\nvoluntary_ctxt_switches:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 25);
}

struct WakeCase {
    const char *name;
    const char *watchdog_usec; // WATCHDOG_USEC given by systemd, none when empty
};

void PrintTo(const WakeCase &wake, std::ostream *out)
{
    *out << wake.name;
}

class OneWakeUp : public CycleWork, public ::testing::WithParamInterface<WakeCase>
{
};

TEST_P(OneWakeUp, PerPeriod)
{
    constexpr double kPeriod = 0.2;
    constexpr double kSeconds = 3;
    std::string socket_path = sys.root + "/notify";
    int socket_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    std::vector<std::string> env = {"NOTIFY_SOCKET=" + socket_path};
    if (*GetParam().watchdog_usec)
        env.push_back(std::string("WATCHDOG_USEC=") + GetParam().watchdog_usec);
    WriteText(config_path, ConfigText("", kPeriod));
    Process daemon;
    Start(&daemon, {FUZZYFAND_PATH, "--config", config_path}, sys.root + "/daemon", env);
    ASSERT_TRUE(WaitUntil([&] { return Controlling(); }, 5)) << daemon.Err();
    long before = VoluntarySwitches(daemon.pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    long after = VoluntarySwitches(daemon.pid);
    // A late period only lowers the count, so the bound holds on a loaded machine as well.
    EXPECT_LE(after - before, long(kSeconds / kPeriod) + 2) << daemon.Err();
    std::string messages;
    char text[512];
    for (ssize_t got; (got = recv(socket_fd, text, sizeof text, 0)) > 0;)
        messages.append(text, std::size_t(got)).push_back('|');
    close(socket_fd);
    EXPECT_GE(CountOf(messages, "WATCHDOG=1\n"), int(kSeconds / kPeriod) / 2) << messages;
    StopAndExpectRestored(&daemon);
}

INSTANTIATE_TEST_SUITE_P(Watchdogs, OneWakeUp,
                         ::testing::Values(WakeCase{"WithoutWatchdog", ""},
                                           WakeCase{"WithWatchdogShorterThanThePeriod", "100000"},
                                           WakeCase{"WithWatchdogLongerThanThePeriod", "30000000"}),
                         [](const ::testing::TestParamInfo<WakeCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
