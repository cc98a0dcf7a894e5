// One-number files: opened, read or written and closed again on every access, so that a file
// that vanished or a device that went away shows at once.
#include "sysfs_io.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "regular_file.h"

// Reads the whole of a small regular file; a FIFO, a device or a file longer than the buffer
// is a fault, never a wait or a cut number.
static bool ReadSmallFile(const char *path, char *text, std::size_t size, char *why)
{
    int fd = OpenRegularFile(path, 0, why, kWhySize);
    if (fd < 0)
        return false;
    std::size_t length;
    bool ok = ReadBounded(fd, path, text, size, &length, why, kWhySize);
    close(fd);
    return ok;
}

bool ReadNumberFile(const char *path, double *value, char *why)
{
    char text[64];
    if (!ReadSmallFile(path, text, sizeof text, why))
        return false;
    char *end = nullptr;
    errno = 0;
    double number = std::strtod(text, &end);
    while (end != text && (*end == '\n' || *end == ' ' || *end == '\t' || *end == '\r'))
        end++;
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(number)) {
        text[std::strcspn(text, "\n")] = '\0';
        std::snprintf(why, kWhySize, "%s: not a number: \"%.32s\"", path, text);
        return false;
    }
    *value = number;
    return true;
}

bool WriteNumberFile(const char *path, int value, char *why)
{
    int fd = open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        std::snprintf(why, kWhySize, "%s: %s", path, std::strerror(errno));
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        std::snprintf(why, kWhySize, "%s: not a regular file", path);
        return false;
    }
    char text[16];
    int length = std::snprintf(text, sizeof text, "%d\n", value);
    ssize_t put = write(fd, text, std::size_t(length));
    int error = errno;
    if (close(fd) != 0 && put == length) {
        put = -1;
        error = errno;
    }
    if (put != length) {
        std::snprintf(why, kWhySize, "%s: write error: %s", path,
                      put < 0 ? std::strerror(error) : "short write");
        return false;
    }
    return true;
}

bool ReadLineFile(const char *path, char *text, std::size_t size)
{
    char why[kWhySize];
    if (!ReadSmallFile(path, text, size, why))
        return false;
    text[std::strcspn(text, "\n")] = '\0';
    return true;
}
