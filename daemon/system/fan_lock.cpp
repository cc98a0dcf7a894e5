// The fan lock is flock(2) on the pwmN attribute, which sysfs supports like any file; the
// holder's pid is read from /proc/locks, where the kernel lists every lock with its owner.
#include "fan_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The pid that holds a flock on the file of info, or -1 when /proc/locks does not tell.
static long LockHolder(const struct stat &info)
{
    std::FILE *locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return -1;
    char line[256];
    long holder = -1;
    while (holder < 0 && std::fgets(line, sizeof line, locks)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiting ones have "->" after 1:.
        char kind[16], mode[16], access[16];
        long pid;
        unsigned major_number, minor_number;
        unsigned long inode;
        if (std::strstr(line, "->") ||
            std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%lu", kind, mode, access, &pid,
                        &major_number, &minor_number, &inode) != 7)
            continue;
        if (std::strcmp(kind, "FLOCK") == 0 && inode == info.st_ino &&
            makedev(major_number, minor_number) == info.st_dev)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

int LockFan(const std::string &pwm_path, std::string *error)
{
    int fd = open(pwm_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = pwm_path + ": cannot lock the fan: " + std::strerror(errno);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    int lock_error = errno;
    struct stat info;
    long holder = fstat(fd, &info) == 0 ? LockHolder(info) : -1;
    close(fd);
    if (lock_error != EWOULDBLOCK) {
        *error = pwm_path + ": cannot lock the fan: " + std::strerror(lock_error);
        return -1;
    }
    *error = "fan " + pwm_path + " is driven by another fuzzyfand (" +
             (holder > 0 ? "pid " + std::to_string(holder) : std::string("pid unknown")) +
             "); refusing to touch it (one fuzzyfand per fan)";
    return -1;
}

void UnlockFan(int fd)
{
    if (fd >= 0)
        close(fd);
}
