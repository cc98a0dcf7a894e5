// The metrics of failed sensors: each sensor says whether it reads, and every fault in force shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "metrics_text.h"

namespace
{

// The order is significant: bit i of report.faults belongs to entry i, so 1u << 2 shows as
// fault="tach".
const char *const kFaults[] = {"temperature", "humidity", "tach", "stall"};

// Renders a report with all counters at zero. BuildMetricsText returns the length of what it
// wrote, which bounds the string, and the 4 passed to it has to match the number of entries in
// kFaults.
std::string MetricsOf(const DaemonReport &report)
{
    DaemonCounters counters = {};
    char out[kMetricsTextBytes];
    return std::string(out, BuildMetricsText(report, counters, kFaults, 4, out));
}

} // namespace

TEST(MetricsText, FailedSensorsSayThatTheyDoNotReadAndEveryFaultShows)
{
    struct Case {
        const char *what;
        bool temperature, humidity, tach_reads;
        // Set apart from the flags above because a sensor can be silent without a fault: while the
        // first readings are awaited, sensor_up is 0 and the fault is 0 too.
        std::uint32_t faults;
        // Entries in present end in a newline, so a value must match whole and "25" cannot pass
        // for "25.5". Entries in absent are bare metric names.
        std::vector<const char *> present, absent;
    } cases[] = {
        {"all reading",
         true,
         true,
         true,
         0,
         {"fuzzyfan_sensor_up{sensor=\"temperature\"} 1\n",
          "fuzzyfan_sensor_up{sensor=\"humidity\"} 1\n", "fuzzyfan_sensor_up{sensor=\"tach\"} 1\n",
          "fuzzyfan_fault{fault=\"temperature\"} 0\n", "fuzzyfan_temperature_celsius 25\n"},
         {}},
        {"temperature failed",
         false,
         true,
         true,
         1u << 0,
         {"fuzzyfan_sensor_up{sensor=\"temperature\"} 0\n",
          "fuzzyfan_fault{fault=\"temperature\"} 1\n", "fuzzyfan_fault{fault=\"humidity\"} 0\n",
          "fuzzyfan_humidity_percent 40\n"},
         {"fuzzyfan_temperature_celsius"}},
        {"both inputs stale",
         false,
         false,
         true,
         (1u << 0) | (1u << 1),
         {"fuzzyfan_sensor_up{sensor=\"temperature\"} 0\n",
          "fuzzyfan_sensor_up{sensor=\"humidity\"} 0\n",
          "fuzzyfan_fault{fault=\"temperature\"} 1\n", "fuzzyfan_fault{fault=\"humidity\"} 1\n",
          "fuzzyfan_fault{fault=\"tach\"} 0\n"},
         {"fuzzyfan_temperature_celsius", "fuzzyfan_humidity_percent"}},
        {"waiting for the first readings",
         false,
         false,
         true,
         0,
         {"fuzzyfan_sensor_up{sensor=\"temperature\"} 0\n",
          "fuzzyfan_fault{fault=\"temperature\"} 0\n", "fuzzyfan_fault{fault=\"humidity\"} 0\n"},
         {}},
        {"tach failed",
         true,
         true,
         false,
         1u << 2,
         {"fuzzyfan_sensor_up{sensor=\"tach\"} 0\n", "fuzzyfan_fault{fault=\"tach\"} 1\n"},
         {"fuzzyfan_fan_rpm"}},
    };
    for (const Case &c : cases) {
        DaemonReport report = {};
        report.has_temperature = c.temperature;
        // The report carries Fahrenheit and the metric Celsius: (77 - 32) * 5 / 9 = 25. The
        // readings are filled in even when their has_ flag is false, so a missing metric shows
        // that the flag decides, not the value.
        report.temperature_f = 77.0f; // 25 C
        report.has_humidity = c.humidity;
        report.humidity = 40.0f;
        // has_tach says that the fan has a tach, has_rpm that it gives a reading. With the first
        // true and the second false, the tach must appear with sensor_up 0 rather than vanish.
        report.has_tach = true;
        report.has_rpm = c.tach_reads;
        report.rpm = 600.0f;
        report.faults = c.faults;
        std::string text = MetricsOf(report);
        for (const char *line : c.present)
            EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line << "in\n"
                                                          << text;
        // The added space ends the name, so a longer metric name that starts the same way does not
        // count as a match.
        for (const char *name : c.absent)
            EXPECT_EQ(text.find(std::string(name) + " "), std::string::npos)
                << c.what << ": " << name;
    }
}

TEST(MetricsText, AFanWithoutTachHasNoTachSensor)
{
    // In a zeroed report has_tach is false. The sensor's line must then be left out, since a 0
    // would look like a failed tach.
    DaemonReport report = {};
    EXPECT_EQ(MetricsOf(report).find("sensor=\"tach\""), std::string::npos);
}
