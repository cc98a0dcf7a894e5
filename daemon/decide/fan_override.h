// The manual override that Home Assistant's fan entity sets: a percentage or an off holds the
// fan there until manual_timeout has passed or the auto preset is chosen. The fan's percentage
// scale is linear from rpm_at_0 (0 %) to rpm_at_100 (100 %).
#ifndef DAEMON_FAN_OVERRIDE_H
#define DAEMON_FAN_OVERRIDE_H

#include <cstddef>

constexpr double kDefaultManualTimeout = 3600.0;

struct FanScale {
    double rpm_at_0;
    double rpm_at_100;
};

// Percent of the scale for an rpm, clamped to 0..100 (and 0 for NaN).
double PercentageForRpm(const FanScale &scale, double rpm);
// The rpm for a percentage of 0..100 (clamped).
double RpmForPercentage(const FanScale &scale, double percentage);

enum class FanMode { kAuto, kManual };

struct FanOverride {
    FanMode mode;
    double percentage; // held while manual
    double until;      // monotonic seconds at which manual goes back to auto
};

// The three command topics of the fan entity.
enum class FanCommandTopic { kSwitch, kPercentage, kPreset };
constexpr int kFanCommandTopics = 3;

enum class FanCommandKind {
    kTurnOn,        // "ON": back to fuzzy control if switched off by hand, else nothing
    kTurnOff,       // "OFF": manual at 0 %
    kSetPercentage, // "0".."100", an integer in decimal digits: manual at that percentage
    kAutoPreset,    // preset "auto": back to fuzzy control
    kInvalid,       // anything else: ignored
};

struct FanCommand {
    FanCommandKind kind;
    double percentage;
};

FanCommand ParseFanCommand(FanCommandTopic topic, const char *data, std::size_t size);

// Applies a command received at now; returns whether the mode or the held value changed.
bool ApplyFanCommand(FanOverride *override_state, const FanCommand &command, double now,
                     double manual_timeout);

// Ends a manual override whose time is up; returns true at the moment it ends.
bool ExpireFanOverride(FanOverride *override_state, double now);

// The target rpm the fan gets: the held percentage while manual, else the controller's rpm.
// A sensor fault is handled before this: it takes the fan to full speed whatever the mode.
double OverriddenTargetRpm(const FanOverride &override_state, const FanScale &scale,
                           double controller_rpm);

const char *FanModeName(FanMode mode);

#endif
