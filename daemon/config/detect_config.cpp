// Writes the configuration of --detect as TOML text that the loader reads back unchanged.
#include "detect_config.h"

#include <cstdio>

#include "config.h"

// Turns text into a quoted TOML value byte by byte. Bytes from 0x80 up pass through unchanged, so
// a UTF-8 name stays readable.
std::string TomlQuoted(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            // The backslash must go in before the character itself: a"b comes out as a\"b.
            quoted += '\\';
            quoted += c;
        } else if ((unsigned char)c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned((unsigned char)c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string TomlCommentText(const std::string &text)
{
    std::string safe = text;
    for (char &c : safe)
        if (((unsigned char)c < 0x20 && c != '\t') || (unsigned char)c >= 0x7f)
            c = '?';
    return safe;
}

// The keys that find a device: its name and, where it has one, its device link's end.
static std::string DeviceKeys(const ListedDevice &device)
{
    std::string text = "hwmon = " + TomlQuoted(device.name) + "\n";
    // Without a link the key is left out rather than written empty, and the device is found by its
    // name alone.
    if (!device.link.empty())
        text += "device = " + TomlQuoted(device.link) + "\n";
    return text;
}

// Scales a raw value in thousandths: 21500 with unit C gives "21.50 C".
static std::string Reading(double raw, const char *unit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", raw / 1000, unit);
    return text;
}

static std::string SensorSections(const ListedDevice &device, const ListedInput &temperature,
                                  const ListedInput &humidity)
{
    std::string where = device.name + (device.link.empty() ? "" : " (device " + device.link + ")");
    return "\n# " + where + " read " + Reading(temperature.raw, "C") + " and " +
           Reading(humidity.raw, "%") +
           ".\n# CHECK: that this sensor is in the room the fan ventilates.\n"
           "[temperature]\n" +
           DeviceKeys(device) + "input = \"" + temperature.attribute + "\"\n\n[humidity]\n" +
           DeviceKeys(device) + "input = \"" + humidity.attribute + "\"\n";
}

static std::string FanSection(const ListedDevice &device, const ListedPwm &pwm)
{
    std::string where = device.name + (device.link.empty() ? "" : " (device " + device.link + ")");
    std::string text = "\n# " + where + " " + pwm.attribute + " is now in mode " +
                       std::to_string(pwm.mode) + " (" + PwmModeName(pwm.mode) + ") at pwm " +
                       std::to_string(pwm.pwm) + ".\n" + "# CHECK: that " + pwm.attribute +
                       " drives the room's fan; fuzzyfand puts its mode and pwm back when it\n" +
                       "# stops.\n";
    // The same test is made again below for the keys, so the CHECK text and the tach or map line
    // must change together. The tach's raw value is already in rpm and is not divided by 1000.
    if (HasWorkingTach(pwm))
        text += "# CHECK: that " + pwm.tach.attribute + "_input (now " +
                std::to_string(int(pwm.tach.raw)) + " rpm) is that fan's tach; then let\n" +
                "# fuzzyfand --calibrate measure its table.\n";
    else
        text += "# CHECK: no tach, so the map gives the pwm; the one below is a placeholder:\n"
                "# put in the speed the fan turns at for a few pwm values (measured, or from its\n"
                "# data sheet), and a start_pwm where it needs a kick to start.\n";
    text += "[fan]\n" + DeviceKeys(device) + "pwm = \"" + pwm.attribute + "\"\n";
    if (HasWorkingTach(pwm))
        text += "tach = \"" + pwm.tach.attribute + "\"\n";
    else
        text += "map = [[0, 0], [255, 1500]]\n";
    return text;
}

std::string DetectedConfigText(const std::string &hwmon_root,
                               const std::vector<ListedDevice> &devices, const DetectChoice &choice)
{
    // The indexes are used unchecked: an unset, negative one would turn into a huge size_t and
    // read past the end of the vector.
    const ListedDevice &sensor = devices[std::size_t(choice.sensor)];
    const ListedDevice &fan = devices[std::size_t(choice.fan)];
    std::string text = "# fuzzyfand's configuration for the likeliest sensor and fan under " +
                       TomlCommentText(hwmon_root) + ".\n# Save it as " + kDefaultConfigPath +
                       " (mode 0644, owned by root), read the CHECK lines,\n"
                       "# then run fuzzyfand --check-config.\n";
    // Compared with a default-constructed Config, so a changed default in config.h is followed
    // here. This key and period must come before the first section header, since TOML would
    // otherwise count them as keys of that section.
    if (hwmon_root != Config().hwmon_root)
        text += "hwmon_root = " + TomlQuoted(hwmon_root) + "\n";
    text += "period = 2.0\n";
    text += SensorSections(sensor, sensor.temperatures[std::size_t(choice.temperature)],
                           sensor.humidities[std::size_t(choice.humidity)]);
    return text + FanSection(fan, fan.pwms[std::size_t(choice.pwm)]);
}
