// The password file: read from a file only its owner can read, and never shown.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "secret_file.h"

namespace
{

// Writes password files with chosen permissions into a temporary folder and checks what
// ReadSecretFile makes of them: either the first line without its line ending, or false with a
// reason in the error buffer. Each test has its own folder, which goes with everything in it when
// the test ends.
struct SecretFolder {
    std::filesystem::path path;
    SecretFolder()
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a string
        // literal.
        char pattern[] = "/tmp/fuzzyfan-secret-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~SecretFolder()
    {
        std::filesystem::remove_all(path);
    }
    std::string Write(const char *name, const std::string &text, mode_t mode)
    {
        std::string file = (path / name).string();
        std::ofstream(file) << text;
        // The umask can trim the mode a new file gets, so chmod sets the exact bits afterwards.
        chmod(file.c_str(), mode);
        return file;
    }
};

} // namespace

TEST(SecretFile, ReadsTheFirstLineOfAnOwnerOnlyFile)
{
    SecretFolder folder;
    char secret[kMaxSecretBytes], error[300];
    for (const char *text : {"s3cret pass\n", "s3cret pass", "s3cret pass\r\nsecond line\n"}) {
        std::string file = folder.Write("password", text, 0600);
        ASSERT_TRUE(ReadSecretFile(file.c_str(), secret, error, sizeof error)) << error;
        EXPECT_STREQ(secret, "s3cret pass");
    }
    std::string file = folder.Write("owner-read", "pw\n", 0400);
    EXPECT_TRUE(ReadSecretFile(file.c_str(), secret, error, sizeof error)) << error;
}

TEST(SecretFile, RefusesFilesOthersCanReadAndNeverShowsThePassword)
{
    SecretFolder folder;
    char secret[kMaxSecretBytes], error[300];
    // Readable by the group only, by others only, and by both.
    for (mode_t mode : {0640, 0604, 0644}) {
        std::string file = folder.Write("password", "hunter2\n", mode);
        ASSERT_FALSE(ReadSecretFile(file.c_str(), secret, error, sizeof error)) << mode;
        EXPECT_NE(std::string(error).find("readable by others than its owner"), std::string::npos)
            << error;
        EXPECT_NE(std::string(error).find(file), std::string::npos) << error;
        EXPECT_EQ(std::string(error).find("hunter2"), std::string::npos) << error;
        // A refusal must leave an empty string in the buffer, not the password it was given to
        // read.
        EXPECT_STREQ(secret, "");
    }
}

TEST(SecretFile, RefusesMissingEmptyAndOddFiles)
{
    SecretFolder folder;
    char secret[kMaxSecretBytes], error[300];
    struct Case {
        std::string file;
        const char *reason;
    } cases[] = {
        {(folder.path / "absent").string(), "No such file"},
        {folder.Write("empty", "", 0600), "empty"},
        {folder.Write("blank-line", "\nsecond\n", 0600), "empty"},
        {folder.Write("long", std::string(300, 'p'), 0600), "longer than 255"},
        {folder.path.string(), "not a regular file"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(ReadSecretFile(c.file.c_str(), secret, error, sizeof error)) << c.file;
        EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << error;
        // The 300-character case is all p's, so five in a row would mean that part of the password
        // got into the message.
        EXPECT_EQ(std::string(error).find("ppppp"), std::string::npos) << error;
    }
}
