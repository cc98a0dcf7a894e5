// One-number files: read through a kept descriptor every cycle, or opened, read or written and
// closed again, so that a file that vanished or a device that went away shows at once.
#include "sysfs_io.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// The filesystem type of sysfs, as statfs reports it.
constexpr long kSysfsMagic = 0x62656572;

// Takes the number text holds (surrounding white space allowed); false with the reason.
static bool ParseNumber(const char *path, char *text, double *value, char *why)
{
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

bool ReadNumberFile(const char *path, double *value, char *why)
{
    char text[64];
    return ReadSmallFile(path, text, sizeof text, why) && ParseNumber(path, text, value, why);
}

// Opens path into kept when it is not open or another file now stands at path; off sysfs this
// costs one stat per read, on sysfs nothing.
static bool KeepOpen(const char *path, KeptFile *kept, char *why)
{
    kept->missing = false;
    if (kept->fd >= 0 && kept->on_sysfs)
        return true;
    struct stat info;
    if (kept->fd >= 0 && stat(path, &info) == 0 && info.st_dev == kept->dev &&
        info.st_ino == kept->ino)
        return true;
    CloseKeptFile(kept);
    int fd = OpenRegularFile(path, 0, why, kWhySize);
    if (fd < 0) {
        kept->missing = errno == ENOENT;
        return false;
    }
    struct statfs filesystem;
    fstat(fd, &info);
    kept->fd = fd;
    kept->dev = info.st_dev;
    kept->ino = info.st_ino;
    kept->on_sysfs = fstatfs(fd, &filesystem) == 0 && long(filesystem.f_type) == kSysfsMagic;
    return true;
}

bool ReadKeptNumber(const char *path, KeptFile *kept, double *value, char *why)
{
    char text[64];
    std::size_t length;
    if (!KeepOpen(path, kept, why))
        return false;
    if (!PreadBounded(kept->fd, path, text, sizeof text, &length, why, kWhySize)) {
        // A device that went away answers ENODEV; the next read looks for the file again.
        kept->missing = errno == ENODEV;
        CloseKeptFile(kept);
        return false;
    }
    return ParseNumber(path, text, value, why);
}

void CloseKeptFile(KeptFile *kept)
{
    if (kept->fd >= 0)
        close(kept->fd);
    kept->fd = -1;
}

bool WriteNumberFile(const char *path, int value, char *why)
{
    int fd = open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        std::snprintf(why, kWhySize, "%s: %s", path, std::strerror(error));
        errno = error;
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
