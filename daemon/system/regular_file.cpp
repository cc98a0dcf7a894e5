// Bounded, non-blocking reads of regular files: open with O_NONBLOCK, check the type on the
// open descriptor, then read in a loop that stops at the limit.
#include "regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const char *path, int flags, char *why, std::size_t why_size)
{
    // O_NOCTTY keeps a terminal found at path from becoming the process's controlling terminal
    // before the type check below turns it away.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0) {
        // Kept aside because formatting the reason may change errno, and KeepOpen tests it for
        // ENOENT after the return.
        int error = errno;
        std::snprintf(why, why_size, "%s: %s", path,
                      error == ELOOP && (flags & O_NOFOLLOW) ? "a symbolic link"
                                                             : std::strerror(error));
        errno = error;
        return -1;
    }
    // The type is taken from the open descriptor, not the path, so a file swapped in after the
    // open cannot pass for the one checked.
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const char *kind = S_ISFIFO(info.st_mode)                           ? "a FIFO"
                           : S_ISDIR(info.st_mode)                          ? "a directory"
                           : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                            : "not a plain file";
        std::snprintf(why, why_size, "%s: %s, not a regular file", path, kind);
        close(fd);
        // Set after close, which may change errno itself; EINVAL also keeps a caller from taking a
        // wrong file type for a missing file.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

ssize_t ReadUpTo(int fd, char *buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        // A read may give fewer bytes than asked for, so each pass asks for the rest; only 0
        // counts as the end.
        ssize_t part = read(fd, buffer + got, size - got);
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return -1;
        if (part == 0)
            break;
        got += std::size_t(part);
    }
    return ssize_t(got);
}

// Terminates what a read gave and refuses a file that filled the buffer, which could be cut.
static bool TakeBounded(ssize_t got, const char *path, char *text, std::size_t size,
                        std::size_t *length, char *why, std::size_t why_size)
{
    if (got < 0) {
        std::snprintf(why, why_size, "%s: read error: %s", path, std::strerror(errno));
        return false;
    }
    text[got] = '\0';
    // With size 64 the callers ask for at most 63 bytes: 62 are accepted, while 63 may be the
    // start of a longer file, hence size - 2 in the message.
    if (std::size_t(got) == size - 1) {
        std::snprintf(why, why_size, "%s: longer than %zu bytes, refused rather than cut", path,
                      size - 2);
        return false;
    }
    *length = std::size_t(got);
    return true;
}

bool ReadBounded(int fd, const char *path, char *text, std::size_t size, std::size_t *length,
                 char *why, std::size_t why_size)
{
    return TakeBounded(ReadUpTo(fd, text, size - 1), path, text, size, length, why, why_size);
}

bool PreadBounded(int fd, const char *path, char *text, std::size_t size, std::size_t *length,
                  char *why, std::size_t why_size)
{
    ssize_t got;
    do
        got = pread(fd, text, size - 1, 0);
    while (got < 0 && errno == EINTR);
    return TakeBounded(got, path, text, size, length, why, why_size);
}

bool ReadAllBounded(int fd, const char *path, std::size_t limit, std::string *text,
                    std::string *error)
{
    char buffer[4096];
    text->clear();
    for (;;) {
        // ReadUpTo comes up short only at the end of the file, which is what ends this loop.
        ssize_t got = ReadUpTo(fd, buffer, sizeof buffer);
        if (got < 0) {
            *error = std::string(path) + ": cannot read: " + std::strerror(errno);
            return false;
        }
        // Checked before appending, so text never exceeds limit: with a limit of 5000, 4096 + 904
        // bytes pass and 4096 + 905 are refused. After a failure text keeps the earlier chunks.
        if (text->size() + std::size_t(got) > limit) {
            *error = std::string(path) + ": larger than " + std::to_string(limit) +
                     " bytes, refused rather than cut";
            return false;
        }
        text->append(buffer, std::size_t(got));
        // A file of exactly 4096 bytes takes a second pass, which reads 0 and ends here.
        if (std::size_t(got) < sizeof buffer)
            return true;
    }
}
