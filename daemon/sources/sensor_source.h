// A sensor source gives one raw reading per cycle. Each kind (a hwmon device's input, a plain
// file, an MQTT topic) fills this struct when it is opened; the daemon then only calls read.
#ifndef FUZZYFAND_SENSOR_SOURCE_H
#define FUZZYFAND_SENSOR_SOURCE_H

#include <string>

#include "config.h"
#include "sysfs_io.h"
#include "units.h"

enum class Quantity { kTemperature, kHumidity };

struct SensorSource;
// Reads the source's number in its unit; false with the reason on a fault.
using SourceRead = bool (*)(const SensorSource &source, double *raw, char *why);

struct SensorSource {
    SourceKind kind = SourceKind::kNone;
    std::string description; // what the start line says about it
    std::string path;        // the file read every cycle, or the MQTT topic
    Unit unit = Unit::kCelsius;
    mutable KeptFile file; // the descriptor path is read through, kept open between cycles
    SourceRead read = nullptr;
};

// A hwmon device's <input>_input, found by name and device under root; milli-units.
bool OpenHwmonSource(const std::string &root, const SensorConfig &config, Quantity quantity,
                     SensorSource *source, std::string *error);

// A file holding one number: degrees C, F or mC for a temperature, percent for a humidity.
bool OpenFileSource(const SensorConfig &config, Quantity quantity, SensorSource *source,
                    std::string *error);

// An MQTT input, read through read (the home module's), in degrees F or percent.
bool OpenMqttSource(const SensorConfig &config, Quantity quantity, SourceRead read,
                    SensorSource *source);

#endif
