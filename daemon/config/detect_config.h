// The configuration that --detect prints for the devices it chose, with comments on what the
// user must still check.
#ifndef FUZZYFAND_DETECT_CONFIG_H
#define FUZZYFAND_DETECT_CONFIG_H

#include <string>
#include <vector>

#include "detect_choice.h"
#include "hwmon_listing.h"

// The text of a configuration for choice, whose sensor and fan must both be set, naming the
// devices by name and device link under hwmon_root (an absolute path). The hwmon_root key is
// written only where it is not the default.
std::string DetectedConfigText(const std::string &hwmon_root,
                               const std::vector<ListedDevice> &devices,
                               const DetectChoice &choice);

// A TOML basic string holding text: quotes, backslashes and control characters escaped.
std::string TomlQuoted(const std::string &text);

// text as it may stand in a TOML comment: control characters, which no comment may hold, and
// bytes outside ASCII, which may not be UTF-8, become '?'.
std::string TomlCommentText(const std::string &text);

#endif
