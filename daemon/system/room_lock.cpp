// The room lock: flock on a small file in the state folder that names its holder's pid.
#include "room_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool TakeRoomLock(const std::string &state_dir, const std::string &device_id, int *fd,
                  std::string *error)
{
    *fd = -1;
    std::string path = state_dir + "/room-" + device_id + ".lock";
    if (mkdir(state_dir.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = state_dir + ": " + std::strerror(errno);
        return false;
    }
    int lock = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        int fault = errno;
        char pid[32] = "";
        ssize_t got = pread(lock, pid, sizeof pid - 1, 0);
        pid[got > 0 ? got : 0] = 0;
        pid[std::strcspn(pid, "\n")] = 0;
        close(lock);
        if (fault != EWOULDBLOCK) {
            *error = path + ": " + std::strerror(fault);
            return false;
        }
        *error = "room \"" + device_id + "\" is run by another fuzzyfand" +
                 (pid[0] ? std::string(" (pid ") + pid + ")" : std::string()) + ", which holds " +
                 path;
        return false;
    }
    char pid[32];
    int length = std::snprintf(pid, sizeof pid, "%ld\n", long(getpid()));
    if (ftruncate(lock, 0) != 0 || pwrite(lock, pid, std::size_t(length), 0) != length) {
        // The lock holds all the same; only the pid in a refusal's message is missing.
    }
    *fd = lock;
    return true;
}

void ReleaseRoomLock(int *fd)
{
    if (*fd < 0)
        return;
    close(*fd);
    *fd = -1;
}
