// A fan sink takes a fan over, drives it with a pwm every cycle and gives it back. Each kind
// fills this struct when it is opened; the daemon then only calls its functions.
#ifndef FUZZYFAND_FAN_SINK_H
#define FUZZYFAND_FAN_SINK_H

#include <string>

#include "config.h"
#include "fan_state_store.h"
#include "sysfs_io.h"

// What drives the fan: nothing opened yet, its hwmon attributes, or MQTT messages only.
enum class SinkKind { kNone, kHwmon, kMqtt };

struct FanSink {
    SinkKind kind = SinkKind::kNone;
    std::string label;       // how the log names the fan: its pwmN file, or its MQTT topics
    std::string description; // what the start line says about it
    std::string id;          // names its state and calibration files
    bool has_tach = false;
    std::string pwm_path, enable_path, tach_path; // the files of a hwmon fan, else empty
    std::string state_path;                       // where its own settings are saved
    int lock_fd = -1;        // the lock that keeps other processes off the fan, while taken
    bool saved_once = false; // its settings were saved, or found saved, once in this run
    // The files read every cycle, kept open; the pwm is written only when it changes.
    KeptFile enable_file, pwm_file, tach_file;
    int written_pwm = -1; // the pwm last written, -1 when the next one must be written anyway
    int shown_pwm = -1;   // what the pwm file read back after that write, -1 before the first read
    int foreign_pwm = -1; // a pwm another program wrote, found by the last keep_control

    // Saves the fan's own settings and sets manual mode.
    bool (*take_control)(FanSink *sink, std::string *error) = nullptr;
    // Makes sure the fan is still in manual mode; *lost tells that someone had switched it
    // back (and gives the mode found), and the mode has been set again. A pwm another program
    // wrote is noted in foreign_pwm, and the next write_pwm puts the fan's back.
    bool (*keep_control)(FanSink *sink, int *lost_mode, char *why) = nullptr;
    // Writes the pwm when it differs from the one last written (or that one was not kept).
    bool (*write_pwm)(FanSink *sink, int pwm, char *why) = nullptr;
    bool (*read_rpm)(FanSink *sink, int *rpm, char *why) = nullptr;
    // Puts back the saved settings and removes their file; *nothing when none were saved.
    bool (*restore)(FanSink *sink, bool *nothing, std::string *error) = nullptr;
};

// Whether one of the fan's files was found gone, as when its device came back under another
// hwmonN after a resume.
bool FanFilesMissing(const FanSink &sink);

// Closes the files kept open; the next cycle opens them again and writes the pwm.
void CloseFanFiles(FanSink *sink);

// A hwmon fan: writes <pwm> after setting <pwm>_enable to 1, reads <tach>_input.
bool OpenHwmonPwmSink(const Config &config, FanSink *sink, std::string *error);

// A fan driven only over MQTT: there is nothing on the hwmon side to take over or give back.
void OpenMqttOnlySink(const Config &config, FanSink *sink);

// Puts back the settings that one state file holds, at the pwmN attribute it names (which must
// be a plain file beside its pwmN_enable, in a device listed under hwmon_root, and not locked
// by a running fuzzyfand); for --restore when the configuration cannot be used.
bool RestoreFromStateFile(const std::string &state_path, const std::string &hwmon_root,
                          std::string *pwm_path, std::string *error);

#endif
