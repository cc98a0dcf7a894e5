// Walks the hwmon root once per start, per reload, and per period while a device is gone, to find
// devices by name and device.
#include "hwmon_find.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>
#include <vector>

#include "sysfs_io.h"

// The last step of the device link's target, resolved, so that relative links of any depth
// (such as ../../../1-0044) name the device itself.
static std::string DeviceLinkEnd(const std::string &dir)
{
    char target[PATH_MAX];
    // A device whose link does not resolve gets an empty string, which FindHwmonDevice accepts
    // only when no device was asked for.
    if (!realpath((dir + "/device").c_str(), target))
        return "";
    const char *end = std::strrchr(target, '/');
    return end ? end + 1 : target;
}

static std::string Describe(const HwmonDevice &device)
{
    return device.entry + (device.link.empty() ? "" : " (device " + device.link + ")");
}

bool ListHwmonEntries(const std::string &root, std::vector<HwmonDevice> *devices,
                      std::string *error)
{
    DIR *listing = opendir(root.c_str());
    if (!listing) {
        *error = root + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> entries;
    while (dirent *entry = readdir(listing))
        if (entry->d_name[0] != '.')
            entries.push_back(entry->d_name);
    closedir(listing);
    // readdir gives no fixed order, so sorting keeps the lists in error messages stable. The order
    // is by text: hwmon10 comes before hwmon2.
    std::sort(entries.begin(), entries.end());
    devices->clear();
    for (const std::string &entry : entries) {
        char real[PATH_MAX];
        // The resolved directory is stored rather than the entry under root, and an entry that no
        // longer resolves, such as one removed since the listing, is left out.
        if (realpath((root + "/" + entry).c_str(), real))
            devices->push_back(HwmonDevice{real, entry, DeviceLinkEnd(real)});
    }
    return true;
}

// Succeeds only on exactly one match, so an ambiguous name is an error and never a silent pick.
// With two entries of one name and an empty device, both match and the message lists them; giving
// the link of one leaves a single match.
bool FindHwmonDevice(const std::string &root, const std::string &name, const std::string &device,
                     HwmonDevice *found, std::string *error)
{
    std::vector<HwmonDevice> entries;
    if (!ListHwmonEntries(root, &entries, error))
        return false;
    std::vector<HwmonDevice> matches;
    std::vector<HwmonDevice> same_name;
    for (const HwmonDevice &candidate : entries) {
        char text[kHwmonNameSize];
        if (!ReadLineFile((candidate.dir + "/name").c_str(), text, sizeof text) || name != text)
            continue;
        // Kept even when the device differs, so that a failed search can show which devices do
        // carry the name.
        same_name.push_back(candidate);
        if (device.empty() || candidate.link == device)
            matches.push_back(candidate);
    }
    std::string wanted = "\"" + name + "\"" + (device.empty() ? "" : " with device " + device);
    if (matches.size() == 1) {
        *found = matches[0];
        return true;
    }
    if (matches.empty()) {
        *error = "no hwmon device named " + wanted + " under " + root;
        if (!same_name.empty()) {
            *error += "; of that name:";
            for (const HwmonDevice &other : same_name)
                *error += " " + Describe(other);
        }
        return false;
    }
    *error = "more than one hwmon device named " + wanted + " under " + root + ":";
    for (const HwmonDevice &match : matches)
        *error += " " + Describe(match);
    *error += "; tell them apart with device =";
    return false;
}

// Resolves both sides before comparing, so dir may be given as the entry under root or as its real
// path. Only an exact match counts: a folder below a device's directory is refused.
bool IsHwmonDeviceDir(const std::string &root, const std::string &dir)
{
    char wanted[PATH_MAX];
    // Root is opened only once dir has resolved, so the early return leaves no listing to close.
    DIR *listing = realpath(dir.c_str(), wanted) ? opendir(root.c_str()) : nullptr;
    if (!listing)
        return false;
    bool found = false;
    while (dirent *entry = readdir(listing)) {
        char real[PATH_MAX];
        if (entry->d_name[0] != '.' && realpath((root + "/" + entry->d_name).c_str(), real) &&
            std::strcmp(real, wanted) == 0)
            found = true;
    }
    closedir(listing);
    return found;
}
