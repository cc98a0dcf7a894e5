// The listing of --detect, one comment line per device and per input or output, then the
// choice and its configuration.
#include "detect.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "detect_choice.h"
#include "detect_config.h"
#include "hwmon_scan.h"
#include "log.h"

// A reading in the unit it is printed in: m°C and m%RH with two decimals, rpm whole.
static std::string Value(const ListedInput &input, double divisor, const char *unit)
{
    if (!input.read)
        return "cannot be read: " + input.why;
    char text[64];
    // The precision follows the divisor: a raw 23450 divided by 1000 prints as "23.45 C", while a
    // tach's 1200 with divisor 1 prints as "1200 rpm".
    std::snprintf(text, sizeof text, "%.*f %s", divisor == 1 ? 0 : 2, input.raw / divisor, unit);
    return text;
}

// Prints one temperature or humidity input. A failed read still gets its line, with the reason in
// place of the number, and the label is added only where one was found.
static void PrintInput(const ListedInput &input, double divisor, const char *unit)
{
    std::string line = input.attribute + " " + Value(input, divisor, unit);
    if (!input.label.empty())
        line += " \"" + input.label + "\"";
    std::printf("#   %s\n", TomlCommentText(line).c_str());
}

// Puts an output and its tach on one line. The two are reported independently, so a pwm that
// cannot be read still shows what its tach says.
static void PrintPwm(const ListedPwm &pwm)
{
    std::string line = pwm.attribute + " ";
    if (pwm.read)
        line += "mode " + std::to_string(pwm.mode) + " (" + PwmModeName(pwm.mode) + "), pwm " +
                std::to_string(pwm.pwm);
    else
        line += "cannot be read: " + pwm.why;
    if (!pwm.has_tach)
        line += "; no tach";
    else
        line += "; tach " + pwm.tach.attribute + " " + Value(pwm.tach, 1, "rpm");
    std::printf("#   %s\n", TomlCommentText(line).c_str());
}

// The device's own line comes first and its inputs and outputs follow, indented deeper. A device
// without a readable name is listed too, with the reason where the name would be.
static void PrintDevice(const ListedDevice &device)
{
    std::string line =
        device.entry + ": " + (device.named ? device.name : "no name: " + device.why);
    if (!device.link.empty())
        line += " (device " + device.link + ")";
    // The names, labels and reasons come from outside the program, so the finished line goes
    // through TomlCommentText as a whole; the output has to remain valid as a saved configuration.
    std::printf("# %s\n", TomlCommentText(line).c_str());
    for (const ListedInput &input : device.temperatures)
        PrintInput(input, 1000, "C");
    for (const ListedInput &input : device.humidities)
        PrintInput(input, 1000, "%");
    for (const ListedPwm &pwm : device.pwms)
        PrintPwm(pwm);
}

// The root as the configuration names it: an absolute path.
static std::string AbsoluteRoot(const std::string &root)
{
    // An absolute root is kept as given, links included. Only a relative one is resolved against
    // the working directory, and if realpath fails it is returned unchanged.
    if (!root.empty() && root[0] == '/')
        return root;
    char real[PATH_MAX];
    return realpath(root.c_str(), real) ? real : root;
}

int RunDetect(const std::string &given_root)
{
    std::string root = AbsoluteRoot(given_root);
    std::vector<ListedDevice> devices;
    std::string error;
    // This failure comes before anything is printed, so standard output stays empty.
    if (!ScanHwmon(root, &devices, &error)) {
        LogLine(LogLevel::kError, "cannot list hwmon devices: %s", error.c_str());
        return 1;
    }
    std::printf("# The hwmon devices under %s:\n", TomlCommentText(root).c_str());
    for (const ListedDevice &device : devices)
        PrintDevice(device);
    if (devices.empty())
        std::printf("#   none\n");
    std::printf("# The likeliest sensor has both a temperature and a humidity input that read in "
                "range, the\n# likeliest fan a pwm output with a tach that reads (fuzzyfand(8), "
                "--detect).\n");
    DetectChoice choice = ChooseDevices(devices);
    // A negative member means that nothing fitted. Both are needed for a configuration, but each
    // missing one gets its own error line below.
    if (choice.sensor < 0 || choice.fan < 0) {
        // Standard output may be buffered, so the listing is flushed first; otherwise the errors
        // could appear ahead of the listing they refer to.
        std::fflush(stdout);
        if (choice.sensor < 0)
            LogLine(LogLevel::kError,
                    "no room sensor under %s: no device that the configuration can name has "
                    "both a temperature and a humidity input that read within the daemon's range",
                    root.c_str());
        if (choice.fan < 0)
            LogLine(LogLevel::kError,
                    "no fan under %s: no device that the configuration can name has a pwm "
                    "output whose pwmN and pwmN_enable read",
                    root.c_str());
        LogLine(LogLevel::kError, "no configuration printed; write one by hand (fuzzyfand(8))");
        return 1;
    }
    // The listing so far is all comments; the configuration follows after a blank line, and only
    // when both a sensor and a fan were chosen.
    std::printf("\n%s", DetectedConfigText(root, devices, choice).c_str());
    return 0;
}
