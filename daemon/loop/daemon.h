// The daemon's running state and the steps of its cycle: open the sources and the fan, read the
// inputs, lead the fan to the controller's speed, give the fan back.
#ifndef FUZZYFAND_DAEMON_H
#define FUZZYFAND_DAEMON_H

#include <string>
#include <vector>

#include "config.h"
#include "cycle_state.h"
#include "fan_control.h"
#include "fan_sink.h"
#include "sensor_source.h"

// Whether one fault kind is going on, so that it is logged once when it starts and once when
// it ends.
struct Episodes {
    bool temperature = false;
    bool humidity = false;
    bool tach = false;
    bool stall = false;
    bool write = false;
    bool control = false;
    double control_lost_at = -1e9; // when another program last took the fan's mode back
};

struct Daemon {
    Config config;
    SensorSource temperature;
    SensorSource humidity;
    FanSink fan;
    bool has_fan = false;     // the fan was opened (not for --once)
    bool controlling = false; // the fan is in our manual mode and its settings are saved
    bool dry_run = false;     // log the pwm instead of writing it
    PwmMap map;               // the feed-forward table
    std::string map_origin;   // where it came from, for the start line
    LoopState loop;
    CycleState state;
    Episodes episodes;
    std::string name; // what the fan's log lines start with where there are several fans
};

// Logs the configuration's warnings, one line each.
void LogConfigWarnings(const Config &config);

// The calibration table of a fan: <calibration_dir>/<fan id>.map.
std::string CalibrationPath(const Config &config, const FanSink &fan);

// Opens the sensor sources and, with_fan, the fan, and picks its table. No file is written.
bool OpenDaemon(const Config &config, bool with_fan, bool dry_run, Daemon *daemon,
                std::string *error);

// Opens every fan of the configuration, each in a daemon of its own; the first also holds the
// sources. With one fan this is OpenDaemon with the fan.
bool OpenDaemons(const Config &config, bool dry_run, std::vector<Daemon> *daemons,
                 std::string *error);

// Copies the inputs that the first fan's daemon read into another fan's state.
void ShareInputs(const Daemon &first, Daemon *other);

// Takes the fan over (saving its settings); in a dry run it is left alone.
bool TakeFan(Daemon *daemon, std::string *error);

// The start line: the devices found and the table used.
std::string DescribeDaemon(const Daemon &daemon);

// The start line of several fans: the first fan's daemon, then each other fan and its table.
std::string DescribeDaemons(const std::vector<Daemon> &daemons);

// Reads both sensors into the state; a failing one keeps its last good value for the engine.
void ReadInputs(Daemon *daemon, double now, float *temperature_f, float *humidity_percent);

// Leads the fan to the controller's speed for one cycle, or to max_pwm on a fault: reads the
// tach and the fan's mode, decides the target and the pwm, then writes the pwm.
void ApplyOutput(Daemon *daemon, float controller_rpm);

// Puts the fan's own settings back where the daemon took them over.
bool ReleaseFan(Daemon *daemon);

// The status line of the latest cycle.
std::string StatusLine(const CycleState &state);

#endif
