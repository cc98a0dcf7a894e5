// End-to-end tests of QUENDIS: the table it prints, its exit status and its write errors.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "reference_controller.h"

// Starts the real program as a child process and checks what it prints, how it ends and what it
// says after a failed write. RunQuendis wires the pipes, spawns the child, collects its streams
// and reaps it into a QuendisRun; Lines splits the text for tests that look at single rows. The
// expected numbers come from two fixed lines, from symmetry and from the reference controller.
extern char **environ;

namespace
{

struct QuendisRun {
    int status = -1; // as from waitpid
    std::string out, err;
};

// Reads until end of file or an error, then closes fd. End of file comes only once every copy of
// the pipe's write end is closed.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(fd);
    return text;
}

// Runs QUENDIS with the given arguments; stdout goes to `stdout_path` when given, else to a
// pipe that is read (or closed at once, with `close_stdout_early`).
QuendisRun RunQuendis(std::vector<std::string> args, const char *stdout_path = nullptr,
                      bool close_stdout_early = false)
{
    int out_pipe[2], err_pipe[2];
    EXPECT_EQ(pipe(out_pipe), 0);
    EXPECT_EQ(pipe(err_pipe), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_path)
        posix_spawn_file_actions_addopen(&actions, 1, stdout_path, O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // A read end left open in the child would itself count as a reader, and writing to the pipe
    // the parent closed would not raise SIGPIPE.
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);

    // The child gets the default SIGPIPE action whatever this process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv_text = {QUENDIS_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv_text, which must therefore be complete before
    // this and stay unchanged until the spawn.
    std::vector<char *> argv;
    for (std::string &arg : argv_text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Closed before the spawn so that the child's first write already finds no reader.
    if (close_stdout_early)
        close(out_pipe[0]);
    pid_t pid;
    QuendisRun run;
    EXPECT_EQ(posix_spawn(&pid, QUENDIS_PATH, &actions, &attributes, argv.data(), environ), 0);
    // The parent's own write ends must go before reading, or ReadAll would wait for ever.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (!close_stdout_early)
        run.out = ReadAll(out_pipe[0]);
    run.err = ReadAll(err_pipe[0]);
    // Reaped only after reading: a child blocked on a full pipe would never exit.
    waitpid(pid, &run.status, 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return run;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Text after the last newline is not returned but fails this check; empty text passes and
    // gives no lines.
    EXPECT_EQ(start, text.size()) << "output does not end with a newline";
    return lines;
}

const char kFirstLine[] =
    "  750.00  750.00  750.00  750.00  750.00  847.22  925.00  988.64"
    " 1041.67 1041.67 1041.67 1041.67 1041.67 1041.67 1041.67 1041.67 1041.67";
const char kNinthLine[] =
    "  458.33  458.33  458.33  458.33  458.33  511.36  575.00  652.78"
    "  750.00  847.22  925.00  988.64 1041.67 1041.67 1041.67 1041.67 1041.67";

TEST(QuendisTest, PrintsSeventeenLinesOfSeventeenFieldsAndExitsZero)
{
    const QuendisRun run = RunQuendis({});
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 17u);
    // 17 fields of 8 characters make 136.
    for (const std::string &line : lines)
        EXPECT_EQ(line.size(), 136u) << line;
    EXPECT_EQ(lines[0], kFirstLine);
    EXPECT_EQ(lines[8], kNinthLine);
}

TEST(QuendisTest, TableIsSymmetricAboutEightyDegrees)
{
    const std::vector<std::string> lines = Lines(RunQuendis({}).out);
    ASSERT_EQ(lines.size(), 17u);
    for (int row = 1; row < 5; row++)
        EXPECT_EQ(lines[row], lines[0]) << "line " << row + 1;
    for (int row = 12; row < 17; row++)
        EXPECT_EQ(lines[row], lines[0]) << "line " << row + 1;
    for (int offset = 1; offset <= 3; offset++)
        EXPECT_EQ(lines[8 - offset], lines[8 + offset]) << "lines around the ninth, " << offset;
}

TEST(QuendisTest, EveryFieldIsTheFanSpeedOfItsGridPoint)
{
    std::string expected;
    for (int row = 0; row < 17; row++) {
        for (int column = 0; column < 17; column++) {
            char field[16];
            const float speed = reference::FanSpeed(float(40 + 5 * row), float(20 + 5 * column));
            std::snprintf(field, sizeof field, "% 8.2f", double(speed));
            expected += field;
        }
        expected += '\n';
    }
    EXPECT_EQ(RunQuendis({}).out, expected);
}

TEST(QuendisTest, IgnoresItsArguments)
{
    const std::string plain = RunQuendis({}).out;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help"}, {"-x", "40", "120"}, {"%s%n", ""}}) {
        const QuendisRun run = RunQuendis(args);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << args[0];
        EXPECT_EQ(run.out, plain) << args[0];
    }
}

TEST(QuendisTest, FailedWriteEndsWithStatusOneAndAMessage)
{
    // /dev/full is the Linux device on which every write fails with ENOSPC, whose text the message
    // must contain.
    const QuendisRun run = RunQuendis({}, "/dev/full");
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("standard output"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
}

TEST(QuendisTest, ClosedPipeEndsTheProgramThroughSigpipe)
{
    const QuendisRun run = RunQuendis({}, nullptr, true);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGPIPE);
}

} // namespace
