// State files: two numbers in a small text file, written beside it and renamed into place.
#include "fan_state_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps one fan's enable and pwm values, and the path of its pwm file, across runs. StatePath
// turns a fan id into a file name, SaveFanState writes that file once and leaves an existing one
// alone, and LoadFanState reads it back and checks the numbers. MoveFanState chains load, save and
// remove, so a failure in either of the first two leaves the old file in place.
std::string StatePath(const std::string &state_dir, const std::string &fan_id)
{
    std::string id = fan_id;
    for (char &c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '-'))
            c = '_';
    return state_dir + "/" + id + ".state";
}

bool SaveFanState(const std::string &path, const SavedFan &saved, bool *kept, std::string *error)
{
    *kept = false;
    std::string dir = path.substr(0, path.rfind('/'));
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    // The first save wins: values already stored are not overwritten, and the caller learns this
    // from kept with a true result. lstat makes a symbolic link count as present even when its
    // target is gone.
    if (lstat(path.c_str(), &info) == 0) {
        *kept = true;
        return true;
    }
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = temporary + ": " + std::strerror(errno);
        return false;
    }
    std::string text = "enable=" + std::to_string(saved.enable) +
                       "\npwm=" + std::to_string(saved.pwm) + "\npath=" + saved.pwm_path + "\n";
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
    // close stands left of && so that the descriptor is released even after a failed write.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool LoadFanState(const std::string &path, SavedFan *saved, bool *missing, std::string *error)
{
    *missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    char text[4200];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    // A failed or empty read becomes an empty string, which the sscanf check below then rejects.
    text[got > 0 ? got : 0] = '\0';
    if (std::sscanf(text, "enable=%d\npwm=%d", &saved->enable, &saved->pwm) != 2 ||
        saved->pwm < 0 || saved->pwm > 255 || saved->enable < 0) {
        *error = path + ": not a fan state file";
        return false;
    }
    const char *line = std::strstr(text, "\npath=");
    // The 6 skips "\npath="; a file without that line still loads, with an empty pwm_path.
    saved->pwm_path = line ? std::string(line + 6, std::strcspn(line + 6, "\n")) : "";
    return true;
}

void RemoveFanState(const std::string &path)
{
    unlink(path.c_str());
}

bool MoveFanState(const std::string &from, const std::string &to, std::string *error)
{
    SavedFan saved;
    bool missing, kept;
    if (!LoadFanState(from, &saved, &missing, error))
        return false;
    if (!SaveFanState(to, saved, &kept, error))
        return false;
    RemoveFanState(from);
    return true;
}
