// State files: two numbers and a path in a small text file, written beside it and renamed into
// place, and read back only when every line is exactly as written.
#include "fan_state_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "regular_file.h"

// pwmN and pwmN_enable hold small whole numbers: pwm 0..255, the mode 0 (full speed),
// 1 (manual) or a driver's automatic mode from 2 up.
constexpr int kLargestSavedValue = 255;

std::string StatePath(const std::string &state_dir, const std::string &fan_id)
{
    std::string id = fan_id;
    for (char &c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '-'))
            c = '_';
    return state_dir + "/" + id + ".state";
}

// Writes the settings beside path and renames them into place, so that a crash leaves the old
// file or the new one, never a part.
static bool WriteStateFile(const std::string &path, const SavedFan &saved, std::string *error)
{
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = temporary + ": " + std::strerror(errno);
        return false;
    }
    std::string text = "enable=" + std::to_string(saved.enable) +
                       "\npwm=" + std::to_string(saved.pwm) + "\npath=" + saved.pwm_path + "\n";
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool SaveFanState(const std::string &path, const SavedFan &saved, bool *kept, std::string *error)
{
    *kept = false;
    std::string dir = path.substr(0, path.rfind('/'));
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = dir + ": " + std::strerror(errno);
        return false;
    }
    // A file already there must be one of ours, else nothing could be put back at the end.
    SavedFan earlier;
    bool missing = false;
    std::string why;
    if (LoadFanState(path, &earlier, &missing, &why)) {
        *kept = true;
        return true;
    }
    if (!missing) {
        *error = why + "; refusing to take the fan over: the state file must hold the fan's own "
                       "settings (check them, then remove the file)";
        return false;
    }
    return WriteStateFile(path, saved, error);
}

// Reads "name=<0..255>\n" at *at and moves past it.
static bool TakeNumberLine(const char **at, const char *name, int *value)
{
    std::size_t length = std::strlen(name);
    const char *p = *at;
    if (std::strncmp(p, name, length) != 0 || p[length] != '=')
        return false;
    p += length + 1;
    char *end = nullptr;
    long number = std::strtol(p, &end, 10);
    if (end == p || end - p > 3 || *p < '0' || *p > '9' || *end != '\n' || number < 0 ||
        number > kLargestSavedValue)
        return false;
    *value = int(number);
    *at = end + 1;
    return true;
}

bool LoadFanState(const std::string &path, SavedFan *saved, bool *missing, std::string *error)
{
    *missing = false;
    char text[4200], why[512];
    int fd = OpenRegularFile(path.c_str(), O_NOFOLLOW, why, sizeof why);
    if (fd < 0) {
        *missing = errno == ENOENT;
        *error = why;
        return false;
    }
    std::size_t length = 0;
    bool read = ReadBounded(fd, path.c_str(), text, sizeof text, &length, why, sizeof why);
    close(fd);
    if (!read) {
        *error = why;
        return false;
    }
    const char *at = text;
    bool ok = std::memchr(text, 0, length) == nullptr &&
              TakeNumberLine(&at, "enable", &saved->enable) &&
              TakeNumberLine(&at, "pwm", &saved->pwm) && std::strncmp(at, "path=/", 6) == 0;
    const char *line_end = ok ? std::strchr(at, '\n') : nullptr;
    if (!ok || !line_end || line_end[1] != '\0') {
        *error = path + ": not a fan state file (enable=, pwm= of 0 to 255 and path= lines)";
        return false;
    }
    saved->pwm_path = std::string(at + 5, line_end);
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

bool RepathFanState(const std::string &path, const std::string &pwm_path, std::string *error)
{
    SavedFan saved;
    bool missing;
    if (!LoadFanState(path, &saved, &missing, error))
        return false;
    saved.pwm_path = pwm_path;
    return WriteStateFile(path, saved, error);
}
