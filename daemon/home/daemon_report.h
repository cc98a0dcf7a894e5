// The values of the latest cycle that the daemon shows the world: the MQTT state topic and
// the Prometheus metrics are both built from this one plain struct and its counters.
#ifndef DAEMON_DAEMON_REPORT_H
#define DAEMON_DAEMON_REPORT_H

#include <cstdint>

#include "fan_override.h"
#include "mqtt_payload.h"

// The engine's three fan-speed sets and seven rules, as the report carries them.
constexpr int kReportFanSpeedSets = 3;
constexpr int kReportRules = 7;

struct DaemonReport {
    bool has_temperature;
    float temperature_f;
    bool has_humidity;
    float humidity;
    bool has_target;
    float target_rpm; // what the fan is driven to: the controller's rpm or the override's
    bool has_percentage;
    int percentage; // the target on the fan's 0..100 scale
    bool has_pwm;
    int pwm;
    bool has_rpm;
    float rpm; // measured
    FanMode mode;
    const char *fault; // the current fault's name, or null
    // Every fault in force for the metrics: bit i for the caller's fault_names[i].
    std::uint32_t faults;
    bool has_tach; // the fan has a tach, so the metrics say whether it reads
    // The controller's rule strengths behind the target: LOW, MED and HIGH, and each rule's
    // antecedent (rule n at [n - 1]); left out while a fault holds the fan at full speed.
    bool has_rules;
    float strengths[kReportFanSpeedSets];
    float antecedents[kReportRules];
    // This daemon's random id, which the state carries so that another publisher of the same
    // device shows; null: none.
    const char *instance;
};

// Counts since start. The sensor fault kinds and their names are the caller's; the bad
// payloads are counted by verdict (the kGood slot stays 0) and by flood drops.
constexpr int kMaxSensorFaultKinds = 16;
struct DaemonCounters {
    std::uint64_t cycles;
    int sensor_fault_kinds;
    const char *const *sensor_fault_names;
    std::uint64_t sensor_faults[kMaxSensorFaultKinds];
    std::uint64_t bad_payloads[kPayloadVerdicts];
    std::uint64_t flood_drops;
    std::uint64_t mqtt_reconnects;
};

#endif
