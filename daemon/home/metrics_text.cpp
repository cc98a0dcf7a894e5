// The metrics text: HELP and TYPE lines, then the samples.
#include "metrics_text.h"

#include <cinttypes>
#include <initializer_list>

#include "text_buffer.h"

// Turns one report and the counters into Prometheus text in a buffer the caller owns.
// BuildMetricsText writes the metrics in a fixed order, each family's header straight before its
// samples; readings that may be absent go through AppendGauge, while labelled gauges and counters
// are written directly. Everything passes through one TextBuffer, whose overflow flag is looked at
// once, at the end. The functions here keep no state between calls.
static void AppendHeader(TextBuffer *text, const char *name, const char *type, const char *help)
{
    AppendText(text, "# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
}

// Without a value neither header nor sample is written, so a missing reading disappears from the
// scrape instead of showing as 0.
static void AppendGauge(TextBuffer *text, const char *name, const char *help, bool present,
                        double value)
{
    if (!present)
        return;
    AppendHeader(text, name, "gauge", help);
    // %g drops trailing zeros: 68 degrees Fahrenheit arrives as (68 - 32) * 5 / 9 = 20 and prints
    // as 20.
    AppendText(text, "%s %.9g\n", name, value);
}

std::size_t BuildMetricsText(const DaemonReport &report, const DaemonCounters &counters,
                             const char *const *fault_names, int fault_kinds, char *out)
{
    TextBuffer text;
    StartText(&text, out, kMetricsTextBytes);
    // Prometheus's base unit is the degree Celsius; the controller's own degrees Fahrenheit
    // are on the MQTT state.
    AppendGauge(&text, "fuzzyfan_temperature_celsius",
                "Room temperature given to the controller, in degrees Celsius.",
                report.has_temperature, (double(report.temperature_f) - 32.0) * 5.0 / 9.0);
    AppendGauge(&text, "fuzzyfan_humidity_percent",
                "Relative humidity given to the controller, in percent.", report.has_humidity,
                report.humidity);
    AppendGauge(&text, "fuzzyfan_target_rpm", "Fan speed the fan is driven to, in rpm.",
                report.has_target, report.target_rpm);
    AppendGauge(&text, "fuzzyfan_pwm", "PWM value written to the fan, 0 to 255.", report.has_pwm,
                report.pwm);
    AppendGauge(&text, "fuzzyfan_fan_rpm", "Measured fan speed, in rpm.", report.has_rpm,
                report.rpm);

    AppendHeader(&text, "fuzzyfan_sensor_up", "gauge",
                 "1 while the sensor gives a reading, 0 while it fails or has not read yet.");
    AppendText(&text, "fuzzyfan_sensor_up{sensor=\"temperature\"} %d\n",
               report.has_temperature ? 1 : 0);
    AppendText(&text, "fuzzyfan_sensor_up{sensor=\"humidity\"} %d\n", report.has_humidity ? 1 : 0);
    // With has_tach false the series is left out, so a 0 here can only mean a tach that gives no
    // rpm.
    if (report.has_tach)
        AppendText(&text, "fuzzyfan_sensor_up{sensor=\"tach\"} %d\n", report.has_rpm ? 1 : 0);

    AppendHeader(&text, "fuzzyfan_mode", "gauge",
                 "Control mode: auto is fuzzy control, manual an override held by hand.");
    for (FanMode mode : {FanMode::kAuto, FanMode::kManual})
        AppendText(&text, "fuzzyfan_mode{mode=\"%s\"} %d\n", FanModeName(mode),
                   report.mode == mode ? 1 : 0);

    AppendHeader(&text, "fuzzyfan_fault", "gauge",
                 "1 for each fault in force (the fan runs at full speed); a sensor waiting for its "
                 "first reading is none.");
    // Bit i of faults belongs to fault_names[i], so the two must keep one order: faults = 5
    // (binary 101) shows names 0 and 2 as 1 and the rest as 0.
    for (int i = 0; i < fault_kinds; i++)
        AppendText(&text, "fuzzyfan_fault{fault=\"%s\"} %d\n", fault_names[i],
                   (report.faults >> i) & 1u ? 1 : 0);

    AppendHeader(&text, "fuzzyfan_cycles_total", "counter", "Controller cycles run.");
    AppendText(&text, "fuzzyfan_cycles_total %" PRIu64 "\n", counters.cycles);

    AppendHeader(&text, "fuzzyfan_sensor_faults_total", "counter",
                 "Sensor fault episodes, by kind.");
    for (int i = 0; i < counters.sensor_fault_kinds; i++)
        AppendText(&text, "fuzzyfan_sensor_faults_total{kind=\"%s\"} %" PRIu64 "\n",
                   counters.sensor_fault_names[i], counters.sensor_faults[i]);

    AppendHeader(&text, "fuzzyfan_mqtt_bad_payloads_total", "counter",
                 "MQTT input messages ignored, by reason (flood: over the rate limit).");
    for (int i = 1; i < kPayloadVerdicts; i++)
        AppendText(&text, "fuzzyfan_mqtt_bad_payloads_total{reason=\"%s\"} %" PRIu64 "\n",
                   PayloadVerdictName(static_cast<PayloadVerdict>(i)), counters.bad_payloads[i]);
    // Flood is no PayloadVerdict, because a dropped message is never parsed; it joins the same
    // family by hand and so must stay ahead of the next header.
    AppendText(&text, "fuzzyfan_mqtt_bad_payloads_total{reason=\"flood\"} %" PRIu64 "\n",
               counters.flood_drops);

    AppendHeader(&text, "fuzzyfan_mqtt_reconnects_total", "counter",
                 "Connections to the MQTT broker made again after one was lost or refused.");
    AppendText(&text, "fuzzyfan_mqtt_reconnects_total %" PRIu64 "\n", counters.mqtt_reconnects);
    // A text cut short could end in the middle of a number, so an overflow gives up the whole
    // text.
    return text.overflowed ? 0 : text.length;
}
