// A secret's file (the MQTT password, the metrics' token): its mode is checked on the open
// descriptor, so the file checked is the file read, and the bytes read are wiped from the
// stack once copied.
#include "secret_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "regular_file.h"

bool ReadSecretFile(const char *path, char *secret, char *error, std::size_t error_size)
{
    secret[0] = 0;
    // Without O_NONBLOCK a FIFO in the file's place would hold the start up for good.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::snprintf(error, error_size, "%s: %s", path, std::strerror(errno));
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::snprintf(error, error_size, "%s: not a regular file", path);
        close(fd);
        return false;
    }
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        std::snprintf(error, error_size,
                      "%s: readable by others than its owner (mode %04o); it must "
                      "be readable by its owner only (chmod 600)",
                      path, unsigned(info.st_mode & 07777));
        close(fd);
        return false;
    }
    char buffer[kMaxSecretBytes + 2];
    ssize_t got = ReadUpTo(fd, buffer, sizeof buffer);
    close(fd);
    if (got < 0) {
        std::snprintf(error, error_size, "%s: %s", path, std::strerror(errno));
        return false;
    }
    std::size_t length = 0;
    while (length < std::size_t(got) && buffer[length] != '\n' && buffer[length] != '\r')
        length++;
    bool too_long = length > kMaxSecretBytes - 1;
    bool has_nul = std::memchr(buffer, 0, length) != nullptr;
    if (length == 0 || too_long || has_nul) {
        std::snprintf(error, error_size, "%s: %s", path,
                      length == 0 ? "the first line is empty"
                      : too_long  ? "the secret is longer than 255 bytes"
                                  : "the secret holds a NUL byte");
        ForgetSecret(buffer, sizeof buffer);
        return false;
    }
    std::memcpy(secret, buffer, length);
    secret[length] = 0;
    ForgetSecret(buffer, sizeof buffer);
    return true;
}

bool SecretsEqual(const char *given, std::size_t given_length, const char *secret,
                  std::size_t secret_length)
{
    unsigned char difference = given_length == secret_length ? 0 : 1;
    for (std::size_t i = 0; i < given_length; i++)
        difference |=
            static_cast<unsigned char>(given[i] ^ secret[i % (secret_length ? secret_length : 1)]);
    return difference == 0 && secret_length > 0;
}

void ForgetSecret(char *secret, std::size_t size)
{
    explicit_bzero(secret, size);
}
