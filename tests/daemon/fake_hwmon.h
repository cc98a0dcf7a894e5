// A fake sysfs in a temporary folder for the daemon's process tests: devices under
// devices/platform with hwmonN folders, linked from class/hwmon as the kernel does, plus helpers
// to run fuzzyfand and the fan simulator as real processes and to wait on their files.
#ifndef FUZZYFAND_TEST_FAKE_HWMON_H
#define FUZZYFAND_TEST_FAKE_HWMON_H

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// A plain file that the daemon rewrites is empty for a moment between truncation and write
// (sysfs attributes never are), so an empty read is tried again.
inline int ReadInt(const std::string &path)
{
    for (int attempt = 0; attempt < 50; attempt++) {
        std::string text = ReadText(path);
        if (!text.empty())
            return std::atoi(text.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

inline int CountOf(const std::string &text, const std::string &part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Polls until the condition holds or seconds pass; returns whether it held.
inline bool WaitUntil(const std::function<bool()> &condition, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A child process with its standard output and error in files.
struct Process {
    pid_t pid = -1;
    std::string out_path, err_path;
    int status = -1;

    std::string Out() const
    {
        return ReadText(out_path);
    }
    std::string Err() const
    {
        return ReadText(err_path);
    }

    // Waits up to seconds for the exit; returns the exit status, or -1 after a kill on timeout.
    int Wait(double seconds = 20)
    {
        if (pid < 0)
            return status;
        bool done = WaitUntil(
            [&] {
                int raw;
                if (waitpid(pid, &raw, WNOHANG) != pid)
                    return false;
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return true;
            },
            seconds);
        if (!done) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            status = -1;
        }
        pid = -1;
        return status;
    }
    void Signal(int signal) const
    {
        kill(pid, signal);
    }
    ~Process()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

inline void Start(Process *process, const std::vector<std::string> &args,
                  const std::string &log_base, const std::vector<std::string> &extra_env = {})
{
    process->out_path = log_base + ".out";
    process->err_path = log_base + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, process->out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, process->err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    // The journal prefix is decided by JOURNAL_STREAM, which a test under systemd may inherit.
    std::vector<std::string> env_text;
    for (char **e = environ; *e; e++)
        if (std::strncmp(*e, "JOURNAL_STREAM=", 15) != 0 &&
            std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0)
            env_text.push_back(*e);
    for (const std::string &e : extra_env)
        env_text.push_back(e);
    std::vector<char *> envp;
    for (std::string &e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&process->pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0)
        << args[0];
    posix_spawn_file_actions_destroy(&actions);
}

// A fake /sys: root/devices/platform/<dev>/hwmon/hwmonN with name and the device link, and
// root/class/hwmon/hwmonN linking to it.
struct FakeSys {
    std::string root;

    FakeSys()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzzyfand-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        root = mkdtemp(name.data());
        Mkdir(root + "/class");
        Mkdir(root + "/class/hwmon");
        Mkdir(root + "/devices");
        Mkdir(root + "/devices/platform");
        Mkdir(root + "/state");
        Mkdir(root + "/lib");
    }
    ~FakeSys()
    {
        if (!::testing::Test::HasFailure())
            std::system(("rm -rf '" + root + "'").c_str());
        else
            std::fprintf(stderr, "fake tree kept in %s\n", root.c_str());
    }
    static void Mkdir(const std::string &path)
    {
        mkdir(path.c_str(), 0755);
    }

    // Adds hwmon<number> named name for the device dev; returns its real folder.
    std::string AddDevice(int number, const std::string &name, const std::string &dev)
    {
        std::string device_dir = root + "/devices/platform/" + dev;
        Mkdir(device_dir);
        Mkdir(device_dir + "/hwmon");
        std::string entry = "hwmon" + std::to_string(number);
        std::string dir = device_dir + "/hwmon/" + entry;
        Mkdir(dir);
        WriteText(dir + "/name", name + "\n");
        EXPECT_EQ(symlink(("../../../" + dev).c_str(), (dir + "/device").c_str()), 0);
        EXPECT_EQ(symlink(("../../devices/platform/" + dev + "/hwmon/" + entry).c_str(),
                          (root + "/class/hwmon/" + entry).c_str()),
                  0);
        return dir;
    }
    std::string HwmonRoot() const
    {
        return root + "/class/hwmon";
    }
};

#endif
