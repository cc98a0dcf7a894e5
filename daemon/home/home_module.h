// The table of functions that the home module (fuzzyfand-home.so) gives the daemon. The
// daemon loads the module from a fixed place only when the configuration asks for MQTT or
// /metrics; home_side.h is the daemon's side of it.
#ifndef FUZZYFAND_HOME_MODULE_H
#define FUZZYFAND_HOME_MODULE_H

#include <string>

#include "config.h"
#include "cycle_state.h"
#include "fuzzy_engine.h"
#include "sensor_source.h"

// Raised whenever the table or the types it passes change, so that a stale module is refused.
constexpr int kHomeModuleVersion = 5;

struct HomeModule {
    int version;
    bool (*start)(const Config &config, bool fan_has_pwm, bool fan_has_tach, std::string *error);
    void (*stop)();
    float (*target_rpm)(float controller_rpm, double now);
    // rules: the engine's strengths for the cycle's inputs, or null while a fault holds.
    void (*publish_cycle)(const CycleState &state, const CycleExplanation *rules);
    int (*remove_discovery)(const Config &config);
    bool (*read_input)(const SensorSource &source, double *raw, char *why);
    // react = "input": readable when an MQTT input has changed beyond the dead band; one
    // descriptor for the life of the process, or -1.
    int (*input_changed_fd)();
};

// The one symbol the module exports.
extern "C" const HomeModule *FuzzyfandHomeModule();
using HomeModuleEntry = const HomeModule *(*)();

#endif
