// The STATUS= line that systemd shows: a failed input is named as failed, never shown with the
// last good reading it had before the fault.
#include <gtest/gtest.h>

#include "daemon.h"

namespace
{

TEST(StatusLine, FailedInputIsNamedInsteadOfItsLastGoodReading)
{
    const struct {
        bool temperature_ok, humidity_ok, tach_ok;
        const char *inputs; // how the line must begin
        const char *fan;    // what it must say of the tach
    } cases[] = {
        {true, true, true, "71.50 F, 55.25 %, ", ", fan 640 rpm"},
        {false, true, true, "temperature failed, 55.25 %, ", ", fan 640 rpm"},
        {true, false, true, "71.50 F, humidity failed, ", ", fan 640 rpm"},
        {false, false, true, "temperature failed, humidity failed, ", ", fan 640 rpm"},
        {true, true, false, "71.50 F, 55.25 %, ", ", tach failed"},
    };
    for (const auto &c : cases) {
        // The last good readings stay in the state while an input fails.
        CycleState state;
        state.temperature_f = 71.5f;
        state.humidity_percent = 55.25f;
        state.temperature_ok = c.temperature_ok;
        state.humidity_ok = c.humidity_ok;
        state.has_tach = true;
        state.tach_ok = c.tach_ok;
        state.measured_rpm = c.tach_ok ? 640 : 0;
        state.target_rpm = 613.89f;
        state.pwm = 200;
        bool ok = c.temperature_ok && c.humidity_ok && c.tach_ok;
        state.fault = ok ? Fault::kNone : Fault::kSensor;
        std::string line = StatusLine(state);
        EXPECT_EQ(line.rfind(c.inputs, 0), 0u) << line;
        EXPECT_NE(line.find("target 613.89 rpm, pwm 200"), std::string::npos) << line;
        EXPECT_NE(line.find(c.fan), std::string::npos) << line;
        EXPECT_EQ(line.find("sensor fault: max_pwm") != std::string::npos, !ok) << line;
        EXPECT_EQ(line.find("71.50") != std::string::npos, c.temperature_ok) << line;
        EXPECT_EQ(line.find("55.25") != std::string::npos, c.humidity_ok) << line;
    }
}

TEST(StatusLine, FanWithoutTachSaysNothingOfOne)
{
    CycleState state;
    state.temperature_ok = state.humidity_ok = true;
    state.temperature_f = 72;
    state.humidity_percent = 45;
    state.target_rpm = 613.89f;
    state.pwm = 120;
    EXPECT_EQ(StatusLine(state), "72.00 F, 45.00 %, target 613.89 rpm, pwm 120");
}

} // namespace
