// What a hwmon root holds, as plain values: filled by the scan of the folder, judged by the
// choice of --detect and printed by its listing.
#ifndef FUZZYFAND_HWMON_LISTING_H
#define FUZZYFAND_HWMON_LISTING_H

#include <string>
#include <vector>

// One tempN_input, humidityN_input or fanN_input: its reading, or why it has none.
struct ListedInput {
    std::string attribute; // temp1, humidity1, fan2: the name without _input
    bool read = false;     // a plain file that held a number
    double raw = 0;        // m°C, m%RH or rpm, as the hwmon ABI gives them
    std::string label;     // tempN_label where there is one
    std::string why;       // without a reading: the reason
};

// One pwmN output with its mode and, where the device has the fanN_input of the same N, tach.
struct ListedPwm {
    std::string attribute; // pwm2
    bool read = false;     // pwmN and pwmN_enable are plain files (no links) that held numbers
    int mode = -1;         // pwmN_enable: 0 full speed, 1 manual, 2 and above automatic
    int pwm = -1;          // 0 to 255
    bool has_tach = false;
    ListedInput tach;
    std::string why;
};

struct ListedDevice {
    std::string entry; // hwmon3, for the listing only
    std::string name;  // the name file's first line
    bool named = false;
    std::string link; // the end of the device link's target, empty without one
    std::string why;  // why there is no name
    std::vector<ListedInput> temperatures, humidities;
    std::vector<ListedPwm> pwms;
};

#endif
