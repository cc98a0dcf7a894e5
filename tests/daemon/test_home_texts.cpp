// The texts the daemon publishes: the state JSON, the topics and the metrics.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "ha_discovery.h"
#include "metrics_text.h"
#include "mqtt_state.h"
#include "mqtt_topics.h"

namespace
{

// The empty initializer clears what is not set below, so the report starts with no fault, no rule
// strengths and no instance. Tests change single fields of their own copy before building a text
// from it.
DaemonReport ReportAt72And45()
{
    DaemonReport report = {};
    report.has_temperature = true;
    report.temperature_f = 72.0f;
    report.has_humidity = true;
    report.humidity = 45.0f;
    report.has_target = true;
    report.target_rpm = 613.888916f;
    report.has_percentage = true;
    report.percentage = 36;
    report.has_pwm = true;
    report.pwm = 96;
    report.has_rpm = true;
    report.rpm = 610.5f;
    report.mode = FanMode::kAuto;
    return report;
}

} // namespace

// The target 613.888916 is rounded to 613.89 and 610.5 is padded to 610.50, while percentage and
// pwm stay whole numbers.
TEST(MqttState, CarriesTheCyclesValuesWithTwoDecimals)
{
    char out[kStateJsonBytes];
    DaemonReport report = ReportAt72And45();
    std::size_t length = BuildStateJson(report, true, true, out);
    // The string is made from the returned length, not up to a NUL, so a length that is off by one
    // fails the comparison.
    EXPECT_EQ(std::string(out, length),
              R"({"temperature_f":72.00,"humidity":45.00,"target_rpm":613.89,"percentage":36,)"
              R"("pwm":96,"rpm":610.50,"mode":"auto","fault":null})");
}

TEST(MqttState, CarriesTheRuleStrengthsBehindTheTarget)
{
    // At 72 F and 45 %: LOW 0.45 (rule 4), MED 0.3 (rule 2), HIGH 0.1 (rule 3); rule 5 gives
    // 0.15 and the others 0.
    char out[kStateJsonBytes];
    DaemonReport report = ReportAt72And45();
    // Without this flag the text ends after the fault, as the test above shows; with it, strengths
    // and rules follow.
    report.has_rules = true;
    const float strengths[] = {0.45f, 0.3f, 0.1f};
    // Rule n sits at index n - 1, so the 0.45 of rule 4 is the fourth entry.
    const float antecedents[] = {0, 0.3f, 0.1f, 0.45f, 0.15f, 0, 0};
    std::copy(strengths, strengths + 3, report.strengths);
    std::copy(antecedents, antecedents + 7, report.antecedents);
    // The string constructor reads the buffer only after its arguments are evaluated, so building
    // the JSON inside the call is well defined.
    std::string text(out, BuildStateJson(report, false, false, out));
    // The pattern runs from the fault to the closing brace, which also fixes the order of the
    // fields and that nothing comes after the rules. These values have four decimals.
    EXPECT_NE(text.find(R"("fault":null,"strengths":{"low":0.4500,"med":0.3000,"high":0.1000},)"
                        R"("rules":[0.0000,0.3000,0.1000,0.4500,0.1500,0.0000,0.0000]})"),
              std::string::npos)
        << text;
}

// A sensor without a value is written as null, although the report still holds 72 in
// temperature_f. With both flags false, pwm and rpm are left out altogether, even though the
// report has values for them. The quotes in the fault must come out escaped.
TEST(MqttState, AFanWithoutPwmOrTachLeavesThemOutAndAFaultIsNamed)
{
    char out[kStateJsonBytes];
    DaemonReport report = ReportAt72And45();
    report.has_temperature = false;
    report.mode = FanMode::kManual;
    report.fault = "temperature \"stale\"";
    std::size_t length = BuildStateJson(report, false, false, out);
    EXPECT_EQ(std::string(out, length),
              R"({"temperature_f":null,"humidity":45.00,"target_rpm":613.89,"percentage":36,)"
              R"("mode":"manual","fault":"temperature \"stale\""})");
}

TEST(MqttTopics, AllComeFromPrefixDeviceAndDiscoveryPrefix)
{
    MqttTopics topics;
    ASSERT_TRUE(MakeMqttTopics("fuzzyfan", "bathroom", "homeassistant", &topics));
    EXPECT_STREQ(topics.state, "fuzzyfan/bathroom/state");
    EXPECT_STREQ(topics.availability, "fuzzyfan/bathroom/availability");
    EXPECT_STREQ(topics.fan_switch, "fuzzyfan/bathroom/fan/set");
    EXPECT_STREQ(topics.fan_percentage, "fuzzyfan/bathroom/fan/percentage/set");
    EXPECT_STREQ(topics.fan_preset, "fuzzyfan/bathroom/fan/preset/set");
    EXPECT_TRUE(topics.discovery);
    EXPECT_STREQ(topics.discovery_config, "homeassistant/device/bathroom/config");
    EXPECT_STREQ(topics.discovery_status, "homeassistant/status");
    // An empty discovery prefix turns discovery off, and a topic prefix may itself have several
    // levels.
    ASSERT_TRUE(MakeMqttTopics("home/fans", "cellar", "", &topics));
    EXPECT_FALSE(topics.discovery);
    EXPECT_STREQ(topics.state, "home/fans/cellar/state");
    // A prefix too long for the topics is refused, not cut short. The temporary string lives until
    // the call has returned, so its c_str() stays valid.
    EXPECT_FALSE(MakeMqttTopics(std::string(300, 'x').c_str(), "a", "", &topics));
}

// The three checks differ in what they let through: a device id is a single topic level without
// slashes, a prefix may have slashes inside but not at its ends, and an input topic may contain
// spaces but no wildcards or line breaks.
TEST(MqttTopics, NamesThatWouldBreakTopicsOrJsonAreRefused)
{
    for (const char *good : {"bathroom", "fan-2", "A_b9"})
        EXPECT_TRUE(IsValidDeviceId(good)) << good;
    for (const char *bad : {"", "bath room", "a/b", "a+", "a#", "\"x", "bad\\"})
        EXPECT_FALSE(IsValidDeviceId(bad)) << bad;
    for (const char *good : {"fuzzyfan", "home/fans"})
        EXPECT_TRUE(IsValidTopicPrefix(good)) << good;
    for (const char *bad : {"", "/fuzzyfan", "fuzzyfan/", "a+b", "a#", "a b", "a\"b"})
        EXPECT_FALSE(IsValidTopicPrefix(bad)) << bad;
    for (const char *good : {"zigbee2mqtt/Bathroom sensor", "tele/th1/SENSOR"})
        EXPECT_TRUE(IsValidInputTopic(good)) << good;
    for (const char *bad : {"", "zigbee2mqtt/+", "a/#", "a\nb"})
        EXPECT_FALSE(IsValidInputTopic(bad)) << bad;
}

TEST(HaDiscovery, TheMeasuredRpmSensorComesOnlyWithATach)
{
    MqttTopics topics;
    ASSERT_TRUE(MakeMqttTopics("fuzzyfan", "bathroom", "homeassistant", &topics));
    char out[kDiscoveryJsonBytes];
    std::string with(out, BuildDiscoveryJson(topics, "bathroom", true, "1.0.0", out));
    // The first text was copied into its own string, so the buffer can be used again.
    std::string without(out, BuildDiscoveryJson(topics, "bathroom", false, "1.0.0", out));
    EXPECT_NE(with.find(R"("unique_id":"fuzzyfan_bathroom_fan_rpm")"), std::string::npos);
    EXPECT_EQ(without.find(R"("unique_id":"fuzzyfan_bathroom_fan_rpm")"), std::string::npos);
    EXPECT_NE(without.find(R"("unique_id":"fuzzyfan_bathroom_target_rpm")"), std::string::npos);
}

TEST(MetricsText, ShowsValuesModeFaultAndCounters)
{
    static const char *const kFaults[] = {"temperature", "humidity", "stall"};
    static const char *const kKinds[] = {"missing", "stale"};
    DaemonReport report = ReportAt72And45();
    report.fault = "humidity";
    // Bit n stands for entry n of kFaults, so bit 1 is "humidity", which matches the name in
    // report.fault. Bit 0 is clear and "temperature" must show 0.
    report.faults = 1u << 1;
    report.mode = FanMode::kManual;
    DaemonCounters counters = {};
    counters.cycles = 42;
    counters.sensor_fault_kinds = 2;
    counters.sensor_fault_names = kKinds;
    // Index 1 is counted under kKinds[1], "stale".
    counters.sensor_faults[1] = 3;
    counters.bad_payloads[int(PayloadVerdict::kBrokenJson)] = 5;
    // Flood drops have a counter of their own but appear in the bad payloads metric under the
    // reason "flood".
    counters.flood_drops = 970;
    counters.mqtt_reconnects = 2;
    char out[kMetricsTextBytes];
    std::string text(out, BuildMetricsText(report, counters, kFaults, 3, out));
    // The newline at the end of each entry makes the whole value count: "fuzzyfan_pwm 96" alone
    // would also match 960. The temperature is converted, (72 - 32) * 5 / 9 = 22.2222222.
    for (const char *line : {
             "fuzzyfan_temperature_celsius 22.2222222\n", // 72 F
             "fuzzyfan_humidity_percent 45\n",
             "fuzzyfan_target_rpm 613.888916\n",
             "fuzzyfan_pwm 96\n",
             "fuzzyfan_fan_rpm 610.5\n",
             "fuzzyfan_mode{mode=\"auto\"} 0\n",
             "fuzzyfan_mode{mode=\"manual\"} 1\n",
             "fuzzyfan_fault{fault=\"temperature\"} 0\n",
             "fuzzyfan_fault{fault=\"humidity\"} 1\n",
             "# TYPE fuzzyfan_cycles_total counter\n",
             "fuzzyfan_cycles_total 42\n",
             "fuzzyfan_sensor_faults_total{kind=\"stale\"} 3\n",
             "fuzzyfan_mqtt_bad_payloads_total{reason=\"broken_json\"} 5\n",
             "fuzzyfan_mqtt_bad_payloads_total{reason=\"flood\"} 970\n",
             "fuzzyfan_mqtt_reconnects_total 2\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    // Clearing the flag must remove the metric's name completely, including from any comment
    // lines, even though report.pwm is still 96.
    report.has_pwm = false;
    text.assign(out, BuildMetricsText(report, counters, kFaults, 3, out));
    EXPECT_EQ(text.find("fuzzyfan_pwm"), std::string::npos);
}
