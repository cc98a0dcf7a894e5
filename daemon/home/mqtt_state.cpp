// The state JSON, one cycle's values.
#include "mqtt_state.h"

#include <algorithm>
#include <cstring>

#include "text_buffer.h"

// Turns one cycle's report into JSON text and picks the instance id out of such a payload again.
// BuildStateJson appends field after field to a TextBuffer laid over the caller's array, and tests
// for overflow once at the end, because appends after an overflow do nothing. Each number brings
// its own trailing comma, so another field has to follow it.
static void AppendNumber(TextBuffer *text, const char *name, bool present, double value)
{
    if (present)
        AppendText(text, "\"%s\":%.2f,", name, value);
    else
        AppendText(text, "\"%s\":null,", name);
}

std::size_t BuildStateJson(const DaemonReport &report, bool fan_has_pwm, bool fan_has_tach,
                           char *out)
{
    TextBuffer text;
    StartText(&text, out, kStateJsonBytes);
    AppendText(&text, "{");
    AppendNumber(&text, "temperature_f", report.has_temperature, report.temperature_f);
    AppendNumber(&text, "humidity", report.has_humidity, report.humidity);
    AppendNumber(&text, "target_rpm", report.has_target, report.target_rpm);
    if (report.has_percentage)
        AppendText(&text, "\"percentage\":%d,", report.percentage);
    else
        AppendText(&text, "\"percentage\":null,");
    if (fan_has_pwm) {
        if (report.has_pwm)
            AppendText(&text, "\"pwm\":%d,", report.pwm);
        else
            AppendText(&text, "\"pwm\":null,");
    }
    if (fan_has_tach)
        AppendNumber(&text, "rpm", report.has_rpm, report.rpm);
    // Mode and fault are written in every case and end without a comma, which absorbs the trailing
    // commas above; the optional parts below therefore start with one.
    AppendText(&text, "\"mode\":\"%s\",\"fault\":", FanModeName(report.mode));
    if (report.fault)
        AppendJsonString(&text, report.fault);
    else
        AppendText(&text, "null");
    if (report.has_rules) {
        AppendText(&text, ",\"strengths\":{\"low\":%.4f,\"med\":%.4f,\"high\":%.4f},\"rules\":[",
                   double(report.strengths[0]), double(report.strengths[1]),
                   double(report.strengths[2]));
        for (int i = 0; i < kReportRules; i++)
            AppendText(&text, "%s%.4f", i ? "," : "", double(report.antecedents[i]));
        AppendText(&text, "]");
    }
    if (report.instance) {
        AppendText(&text, ",\"instance\":");
        AppendJsonString(&text, report.instance);
    }
    AppendText(&text, "}");
    // On overflow out still holds the fields that fitted, so only the 0 tells the caller not to
    // use it.
    return text.overflowed ? 0 : text.length;
}

bool StateInstance(const char *payload, std::size_t size, char *out, std::size_t out_size)
{
    // Matches the exact spelling written above, without a space after the colon. A fault text
    // cannot imitate it, since its quotes are escaped.
    static const char kKey[] = "\"instance\":\"";
    const char *end = payload + size;
    const char *at = std::search(payload, end, kKey, kKey + sizeof kKey - 1);
    if (at == end)
        return false;
    at += sizeof kKey - 1;
    const char *close = std::find(at, end, '"');
    std::size_t length = std::size_t(close - at);
    // Equal lengths are refused too, to leave room for the terminator: an out_size of 8 takes 7
    // characters.
    if (close == end || length == 0 || length >= out_size)
        return false;
    std::memcpy(out, at, length);
    out[length] = 0;
    return true;
}
