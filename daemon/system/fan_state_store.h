// The fan's own settings, saved in the state directory before the daemon takes the fan over, so
// that a clean exit, or `fuzzyfand --restore` after a crash or SIGKILL, can put them back.
#ifndef FUZZYFAND_FAN_STATE_STORE_H
#define FUZZYFAND_FAN_STATE_STORE_H

#include <string>

struct SavedFan {
    int enable = -1;      // pwmN_enable
    int pwm = -1;         // pwmN
    std::string pwm_path; // the pwmN file, so that --restore needs no configuration to find it
};

// The state file of one fan: <state_dir>/<id>.state, where id keeps only [A-Za-z0-9_.-].
std::string StatePath(const std::string &state_dir, const std::string &fan_id);

// Writes the settings (creating the directory), replacing the file in one step. A file that is
// already there holds the settings from before an earlier run that did not end cleanly, and is
// kept (*kept says so) when it is a valid state file; any other file there is an error.
bool SaveFanState(const std::string &path, const SavedFan &saved, bool *kept, std::string *error);

// Reads the settings; false when there is no file (*missing), or it is a link, not a regular
// file, or not exactly the lines SaveFanState writes with values of 0 to 255.
bool LoadFanState(const std::string &path, SavedFan *saved, bool *missing, std::string *error);

void RemoveFanState(const std::string &path);

// Moves the settings saved at from to to, as a new state_dir asks; a file already at to is kept,
// as SaveFanState keeps one.
bool MoveFanState(const std::string &from, const std::string &to, std::string *error);

// Points the settings saved at path to the fan's pwmN attribute at its new place, as when its
// device came back under another hwmonN.
bool RepathFanState(const std::string &path, const std::string &pwm_path, std::string *error);

#endif
