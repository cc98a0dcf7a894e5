// The choice of --detect: a room sensor has humidity, which a CPU's, a drive's or a board's
// temperature sensor does not, and a fan with a tach can be calibrated and watched for stalls.
#include "detect_choice.h"

#include "units.h"

// A name the configuration holds as written and FindHwmonDevice matches exactly.
static bool IsPlainName(const std::string &text)
{
    for (char c : text)
        if (c <= ' ' || c > '~' || c == '/' || c == '"' || c == '\\')
            return false;
    return true;
}

static bool CanBeNamed(const std::vector<ListedDevice> &devices, std::size_t index)
{
    const ListedDevice &device = devices[index];
    if (!device.named || device.name.empty() || !IsPlainName(device.name) ||
        !IsPlainName(device.link))
        return false;
    for (std::size_t other = 0; other < devices.size(); other++)
        if (other != index && devices[other].named && devices[other].name == device.name &&
            devices[other].link == device.link)
            return false;
    return true;
}

// The first input that reads within the physical range of its unit, or -1.
static int FirstInRange(const std::vector<ListedInput> &inputs, Unit unit)
{
    for (std::size_t i = 0; i < inputs.size(); i++)
        if (inputs[i].read && InPhysicalRange(inputs[i].raw, unit))
            return int(i);
    return -1;
}

const char *PwmModeName(int mode)
{
    return mode == 0 ? "full speed" : mode == 1 ? "manual" : "automatic";
}

bool HasWorkingTach(const ListedPwm &pwm)
{
    return pwm.has_tach && pwm.tach.read;
}

DetectChoice ChooseDevices(const std::vector<ListedDevice> &devices)
{
    DetectChoice choice;
    int untached_fan = -1, untached_pwm = -1;
    for (std::size_t d = 0; d < devices.size(); d++) {
        if (!CanBeNamed(devices, d))
            continue;
        const ListedDevice &device = devices[d];
        int temperature = FirstInRange(device.temperatures, Unit::kMilliCelsius);
        int humidity = FirstInRange(device.humidities, Unit::kMilliPercent);
        if (choice.sensor < 0 && temperature >= 0 && humidity >= 0) {
            choice.sensor = int(d);
            choice.temperature = temperature;
            choice.humidity = humidity;
        }
        for (std::size_t p = 0; p < device.pwms.size(); p++) {
            const ListedPwm &pwm = device.pwms[p];
            if (!pwm.read)
                continue;
            if (choice.fan < 0 && HasWorkingTach(pwm)) {
                choice.fan = int(d);
                choice.pwm = int(p);
            }
            if (untached_fan < 0) {
                untached_fan = int(d);
                untached_pwm = int(p);
            }
        }
    }
    if (choice.fan < 0) {
        choice.fan = untached_fan;
        choice.pwm = untached_pwm;
    }
    return choice;
}
