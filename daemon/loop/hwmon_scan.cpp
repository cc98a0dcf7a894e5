// The scan of --detect: one pass over root's entries and one over each device's folder, reading
// each attribute once.
#include "hwmon_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "hwmon_find.h"
#include "sysfs_io.h"

// An attribute of the kinds listed: prefix, a number and suffix, such as temp1_input.
static bool Matches(const std::string &file, const char *prefix, const char *suffix, int *number)
{
    // With an empty suffix, as for pwm, the rest of the name after the prefix must be the number.
    std::string head = prefix, tail = suffix;
    // The strict length test leaves at least one character for the number and keeps prefix and
    // suffix from overlapping, so the substr length below cannot wrap around. For temp1_input that
    // is 11 characters against 4 + 6.
    if (file.size() <= head.size() + tail.size() || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    // At most three digits keeps the number within 0 to 999, well inside atoi's range. This test
    // also turns away pwm1_enable, which leaves "1_enable" after the prefix pwm.
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = std::atoi(digits.c_str());
    return true;
}

// Reads a number from an attribute that must be a plain file, not a link, as sysfs attributes
// are; a link is reported rather than followed out of the device's folder.
static bool ReadAttribute(const std::string &path, double *value, std::string *why)
{
    struct stat info;
    // lstat looks at the entry itself, where stat would follow the link. If lstat fails, the read
    // below is still tried and supplies the reason.
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        *why = path + ": a symbolic link, not an attribute";
        return false;
    }
    char text[kWhySize];
    if (ReadNumberFile(path.c_str(), value, text))
        return true;
    *why = text;
    return false;
}

// Takes the attribute without its ending, such as temp1 or fan1, and reads its _input file and its
// optional _label. Also used for the tach of a pwm output.
static ListedInput ReadInput(const std::string &dir, const std::string &attribute)
{
    ListedInput input;
    input.attribute = attribute;
    input.read = ReadAttribute(dir + "/" + attribute + "_input", &input.raw, &input.why);
    char label[kHwmonNameSize];
    struct stat info;
    std::string label_path = dir + "/" + attribute + "_label";
    // A label is a bonus: where it is missing, a link or unreadable, it stays empty and the input
    // is listed all the same.
    if (lstat(label_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ReadLineFile(label_path.c_str(), label, sizeof label))
        input.label = label;
    return input;
}

// Reads pwmN and pwmN_enable, plus fanN_input where the folder has one.
static ListedPwm ReadPwm(const std::string &dir, int number, bool has_tach)
{
    ListedPwm pwm;
    pwm.attribute = "pwm" + std::to_string(number);
    double mode = 0, value = 0;
    std::string path = dir + "/" + pwm.attribute;
    // The && stops at the first failure, so why names the file that failed and read is true only
    // when both values were obtained. The mode and pwm are set only in that case.
    pwm.read =
        ReadAttribute(path, &value, &pwm.why) && ReadAttribute(path + "_enable", &mode, &pwm.why);
    if (pwm.read) {
        pwm.mode = int(std::lround(mode));
        pwm.pwm = int(std::lround(value));
    }
    pwm.has_tach = has_tach;
    // Output and tach are paired by number alone: pwm2 goes with fan2_input.
    if (has_tach)
        pwm.tach = ReadInput(dir, "fan" + std::to_string(number));
    return pwm;
}

// Lists one device's inputs and outputs, each kind by its number.
static void ScanDevice(const HwmonDevice &found, ListedDevice *device)
{
    device->entry = found.entry;
    device->link = found.link;
    char name[kHwmonNameSize];
    std::string name_path = found.dir + "/name";
    device->named = ReadLineFile(name_path.c_str(), name, sizeof name);
    if (device->named)
        device->name = name;
    else
        device->why = name_path + ": missing or not a readable regular file";
    std::vector<int> temperatures, humidities, pwms, tachs;
    // The folder is walked once just to collect numbers; the attributes are read afterwards. If it
    // cannot be opened the lists stay empty and the device is listed with its name or the reason
    // alone.
    if (DIR *listing = opendir(found.dir.c_str())) {
        while (dirent *entry = readdir(listing)) {
            int number;
            std::string file = entry->d_name;
            if (Matches(file, "temp", "_input", &number))
                temperatures.push_back(number);
            else if (Matches(file, "humidity", "_input", &number))
                humidities.push_back(number);
            else if (Matches(file, "fan", "_input", &number))
                tachs.push_back(number);
            else if (Matches(file, "pwm", "", &number))
                pwms.push_back(number);
        }
        closedir(listing);
    }
    // readdir gives no useful order. Sorting the numbers rather than the file names puts temp2
    // before temp10. The tachs are only searched, so they need no sorting.
    for (std::vector<int> *numbers : {&temperatures, &humidities, &pwms})
        std::sort(numbers->begin(), numbers->end());
    for (int number : temperatures)
        device->temperatures.push_back(ReadInput(found.dir, "temp" + std::to_string(number)));
    for (int number : humidities)
        device->humidities.push_back(ReadInput(found.dir, "humidity" + std::to_string(number)));
    // A fan input without a pwm of the same number is not listed, since tachs are reached only
    // through their output.
    for (int number : pwms) {
        bool has_tach = std::find(tachs.begin(), tachs.end(), number) != tachs.end();
        device->pwms.push_back(ReadPwm(found.dir, number, has_tach));
    }
}

// Returns false only when the root itself cannot be listed, and devices is then left as it was.
// Trouble within a device is recorded in its entry and does not end the scan.
bool ScanHwmon(const std::string &root, std::vector<ListedDevice> *devices, std::string *error)
{
    std::vector<HwmonDevice> entries;
    if (!ListHwmonEntries(root, &entries, error))
        return false;
    devices->clear();
    for (const HwmonDevice &entry : entries) {
        // Each entry is filled in place. The pointer to back() is used only until ScanDevice
        // returns, because the next emplace_back may move the elements.
        devices->emplace_back();
        ScanDevice(entry, &devices->back());
    }
    return true;
}
