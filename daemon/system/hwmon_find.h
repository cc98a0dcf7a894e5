// Finding a hwmon device by what it is rather than by its number, which changes from boot to
// boot: its name file, and where given the end of its device link's target.
#ifndef FUZZYFAND_HWMON_FIND_H
#define FUZZYFAND_HWMON_FIND_H

#include <cstddef>
#include <string>
#include <vector>

// Room for a device's name file as it is read and compared.
constexpr std::size_t kHwmonNameSize = 128;

struct HwmonDevice {
    std::string dir;   // the device's real directory (links resolved), where its files are
    std::string entry; // its entry under the root, such as hwmon3, for messages
    std::string link;  // the end of its device link's target, empty without one
};

// The entries of root whose links resolve, in the order of their names, with their
// device links; false with the reason when root cannot be listed.
bool ListHwmonEntries(const std::string &root, std::vector<HwmonDevice> *devices,
                      std::string *error);

// Looks through the entries of root (each usually a link into /sys/devices). Exactly one device
// must match; none, or two that the device key does not tell apart, is an error naming them.
bool FindHwmonDevice(const std::string &root, const std::string &name, const std::string &device,
                     HwmonDevice *found, std::string *error);

// Whether dir is, links resolved, the folder of one of root's entries: a hwmon device's own
// folder, where its attributes are.
bool IsHwmonDeviceDir(const std::string &root, const std::string &dir);

#endif
