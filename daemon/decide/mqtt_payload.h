// Reading one sensor value out of an MQTT payload: a plain number (Tasmota, ESPHome) or a JSON
// object with the value under a key (zigbee2mqtt's {"temperature":22.2,"humidity":45.1}), or
// under a dotted path of keys for nested objects (Tasmota's {"SI7021":{"Temperature":22.1}}).
// A pure function over the payload's bytes: it allocates nothing and reads nothing beyond them.
#ifndef DAEMON_MQTT_PAYLOAD_H
#define DAEMON_MQTT_PAYLOAD_H

#include <cstddef>

// Payloads larger than this are refused unread.
constexpr std::size_t kMaxPayloadBytes = 64 * 1024;

// What a payload gave; everything but kGood is a bad payload, ignored and counted.
enum class PayloadVerdict {
    kGood,
    kTooLarge,   // over kMaxPayloadBytes
    kNotANumber, // plain text that is not a number, or a JSON value that is not one
    kNotFinite,  // NaN or an infinity, spelled out or by overflow
    kOutOfRange, // a number outside the quantity's physical range
    kBrokenJson, // not well-formed JSON where a JSON object was expected
    kMissingKey, // well-formed JSON without the key
};
constexpr int kPayloadVerdicts = 7;

// The quantity a payload carries and the unit it comes in.
enum class PayloadUnit {
    kCelsius,    // a temperature in degrees Celsius, handed on in degrees Fahrenheit
    kFahrenheit, // a temperature in degrees Fahrenheit
    kPercent,    // a relative humidity in percent
};

struct PayloadRule {
    const char *json_key; // null or empty: the payload is a plain number
    PayloadUnit unit;
};

// Reads the value of data[0..size) by rule into *value, in degrees Fahrenheit for a temperature
// (F = C * 9/5 + 32 in double, stored as float) and percent for a humidity. *value is written
// only for kGood. The physical range is -40..125 degrees C and 0..105 %.
PayloadVerdict ParsePayload(const char *data, std::size_t size, const PayloadRule &rule,
                            float *value);

// A short lower-case name for a verdict, for logs and metric labels: "not_a_number", ...
const char *PayloadVerdictName(PayloadVerdict verdict);

#endif
