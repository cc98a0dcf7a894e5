// The daemon's decisions without any I/O: units, the configuration's checks, and the closed loop
// driving the simulated fan in simulated time.
#include <gtest/gtest.h>

#include <cmath>

#include "config.h"
#include "fan_control.h"
#include "fan_model.h"
#include "units.h"

namespace
{

// The comparisons are exact, so the rounding counts as well as the formula: 22222 is 22.222 C, and
// 22.222 * 1.8 + 32 = 71.9996 F. Humidity is only scaled down from thousandths and stays a
// percentage.
TEST(Units, MillidegreesBecomeFahrenheitInDoubleStoredAsFloat)
{
    EXPECT_EQ(EngineValue(22222, Unit::kMilliCelsius), 71.9996f);
    EXPECT_EQ(EngineValue(45000, Unit::kMilliPercent), 45.0f);
    EXPECT_EQ(EngineValue(72, Unit::kFahrenheit), 72.0f);
    EXPECT_EQ(EngineValue(22.5, Unit::kCelsius), 72.5f);
}

// Both temperature scales share the same ends, as -40 C is -40 F and 125 C is 257 F. Humidity may
// read up to 105 %, and NaN has to be refused although it is neither below nor above a limit.
TEST(Units, PhysicalRangeEndsAreInclusive)
{
    struct Case {
        double raw;
        Unit unit;
        bool ok;
    } cases[] = {
        {-40000, Unit::kMilliCelsius, true}, {-40001, Unit::kMilliCelsius, false},
        {125000, Unit::kMilliCelsius, true}, {125001, Unit::kMilliCelsius, false},
        {-40, Unit::kFahrenheit, true},      {257, Unit::kFahrenheit, true},
        {257.1, Unit::kFahrenheit, false},   {0, Unit::kMilliPercent, true},
        {105000, Unit::kMilliPercent, true}, {105001, Unit::kMilliPercent, false},
        {-0.1, Unit::kPercent, false},       {NAN, Unit::kCelsius, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InPhysicalRange(c.raw, c.unit), c.ok) << c.raw;
}

// Configuration faults: the text added to a good file, and the line and key the message names.
TEST(Config, FaultsNameFileLineAndKey)
{
    const std::string good = "period = 2.0\n"                                        // 1
                             "[temperature]\nhwmon = \"sht3x\"\ninput = \"temp1\"\n" // 2-4
                             "[humidity]\nfile = \"/run/h\"\n"                       // 5-6
                             "[fan]\nhwmon = \"pwmfan\"\npwm = \"pwm1\"\n";          // 7-9
    Config config;
    std::string error;
    ASSERT_TRUE(ParseConfig(good + "map = [[0, 0], [255, 3000]]\n", "/etc/f.toml", &config, &error))
        << error;
    // An empty expected text marks a valid file. The case with period 0.05 uses substr(13) to drop
    // exactly the first line, 12 characters and the newline, so that the key is not given twice;
    // another length for that line would need another number.
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {good + "tach = \"fan1\"\nspeed = 1\n", "/etc/f.toml:11: fan.speed: unknown key"},
        {good + "tach = 1\n", "/etc/f.toml:10: fan.tach: must be a string"},
        {good + "tach = \"fan1\"\nmin_pwm = 1.5\n",
         "/etc/f.toml:11: fan.min_pwm: must be a whole number"},
        {good + "tach = \"fan1\"\nmax_pwm = 256\n",
         "/etc/f.toml:11: fan.max_pwm: must be 0 to 255"},
        {good + "tach = \"fan1\"\n[extra]\n", "/etc/f.toml:11: extra: unknown section"},
        {"period = 0.05\n" + good.substr(13) + "tach = \"fan1\"\n",
         "/etc/f.toml:1: period: must be 0.1 to 3600"},
        {good, "/etc/f.toml:7: fan.map: missing key"},
        {good.substr(0, good.find("[fan]")), "/etc/f.toml:6: [fan]: missing section"},
        {good + "tach = \"fan1\"\nmap = [[0, 0], [0, 10]]\n",
         "/etc/f.toml:11: fan.map: pwm must rise"},
        {good + "tach = \"fan1\"\nstart_pwm = 10\nmin_pwm = 20\n",
         "/etc/f.toml:7: fan.max_pwm: needs min_pwm"},
        {good + "tach = \"fan1\"\nmax_rpm_change = 0\n",
         "/etc/f.toml:11: fan.max_rpm_change: must be above 0"},
        // Values that would name another file than a fan's attribute.
        {good + "tach = \"fan1/../../x\"\n", "/etc/f.toml:10: fan.tach: must be fanN"},
        {good + "tach = \"fan1\"\n", ""},
        {"hwmon_root = \"sys\"\n" + good + "tach = \"fan1\"\n",
         "/etc/f.toml:1: hwmon_root: must be an absolute path"},
        {"[temperature]\nhwmon = \"../x\"\n" + good.substr(good.find("input")),
         "/etc/f.toml:2: temperature.hwmon: must be a non-empty name"},
        {"[temperature]\nhwmon = \"a\"\ninput = \"../pwm1\"\n" + good.substr(good.find("[humid")),
         "/etc/f.toml:3: temperature.input: must be tempN"},
        {good.substr(0, good.find("[fan]")) +
             "[fan]\nhwmon = \"x\"\npwm = \"pwm1_enable\"\ntach = \"fan1\"\n",
         "/etc/f.toml:9: fan.pwm: must be pwmN"},
        {good.substr(0, good.find("input")) + "file = \"/t\"\n" + good.substr(good.find("[humid")) +
             "tach = \"fan1\"\n",
         "/etc/f.toml:2: temperature.file: give either hwmon and input, or file"},
        {"period = [\n", "/etc/f.toml:1: syntax:"},
    };
    for (const Case &c : cases) {
        bool ok = ParseConfig(c.text, "/etc/f.toml", &config, &error);
        if (c.expected.empty()) {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.text;
        // With a start position of 0, rfind can only match at the very beginning, so this checks a
        // prefix, and the rest of the message may change freely.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error << "\nfor:\n" << c.text;
    }
}

// The simulated fan driven by the loop in simulated time, sampling the tach once per period.
struct LoopRun {
    // It stays -1 if the speed is outside the band when the run ends, so check for that before
    // comparing it with an upper limit.
    double settle_seconds = -1; // when the speed entered 2 % of the target for good
    double overshoot = 0;       // the most the speed went past the target, as a share of it
    int pwm_changes_late = 0;   // pwm changes in the last quarter of the run
};

// Plays the daemon against the model: each period reads the tach once, asks DecideFanPwm for a pwm
// and holds it while the model moves on in 100 small steps. The fan is taken by value, so a caller
// can start several runs from the same one.
LoopRun DriveFan(const PwmMap &map, const FanLimits &limits, double target, double period,
                 double seconds, FanModel fan = FanModel())
{
    // One state serves the whole run, since the loop carries what it has learned from one decision
    // to the next.
    LoopState state;
    LoopRun run;
    int previous_pwm = -1;
    // Tells from which side the target is approached, and so which direction counts as overshoot.
    double start_rpm = fan.rpm;
    for (double t = 0; t < seconds; t += period) {
        LoopInput input;
        input.target_rpm = float(target);
        input.has_tach = true;
        input.measured_rpm = TachRpm(fan);
        input.period = period;
        LoopDecision decision = DecideFanPwm(&state, map, limits, input);
        EXPECT_EQ(decision.fault, Fault::kNone) << "at " << t << " s";
        // Skips the first three quarters, 45 s of a 60 s run, where the pwm is still expected to
        // move; a change later than that is a sign of oscillation.
        if (t > 0.75 * seconds && previous_pwm >= 0 && decision.pwm != previous_pwm)
            run.pwm_changes_late++;
        previous_pwm = decision.pwm;
        // The fan turns continuously between samples.
        for (int i = 0; i < 100; i++) {
            // With a period of 2 s a step is 20 ms, so an overshoot between two tach samples is
            // seen here even though the loop misses it.
            StepFan(&fan, decision.pwm, period / 100);
            // Positive only beyond the target: slowing from 1041.67 to 458.33, a speed of 450 is
            // 8.33 rpm past, a share of about 0.018. Speeds short of the target come out negative
            // and never raise the maximum, which starts at 0.
            double past = target > start_rpm ? fan.rpm - target : target - fan.rpm;
            run.overshoot = std::max(run.overshoot, past / target);
            // Leaving the band clears the settling time, so a speed that merely crosses the target
            // on its way does not count as settled.
            bool inside = std::fabs(fan.rpm - target) <= 0.02 * target;
            double now = t + period * (i + 1) / 100;
            if (!inside)
                run.settle_seconds = -1;
            else if (run.settle_seconds < 0)
                run.settle_seconds = now;
        }
    }
    return run;
}

// A table measured on a fan like the model, but 10 % off: the correction must make up for it.
PwmMap CalibrationOf(FanModel fan, double error)
{
    // The entries are appended at map.count, which relies on a new PwmMap being empty. Steps of 17
    // from 0 to 255 give 16 points, both ends included.
    PwmMap map;
    for (int pwm = 0; pwm <= 255; pwm += 17) {
        map.pwm[map.count] = pwm;
        // An error of 0.9 makes the table promise less speed than the fan gives, so its pwm for a
        // target is too high; 1.1 makes it too low.
        map.rpm[map.count] = float(SteadyRpm(fan, pwm) * error);
        map.count++;
    }
    return map;
}

class LoopOnTheSurface : public ::testing::TestWithParam<double>
{
};

// From standstill (with the start kick) and from a fan turning at another speed of the surface,
// with an exact table and with tables 10 % off, at a short and the default period.
TEST_P(LoopOnTheSurface, SettlesWithin2PercentIn20SecondsWithoutOscillating)
{
    // The other limits keep their defaults, so only the start kick is special to these runs.
    FanLimits limits;
    limits.start_pwm = 80;
    double target = GetParam();
    for (bool standing : {true, false}) {
        FanModel fan;
        if (!standing) {
            // Starts on the far side, so that low targets are reached by slowing down and the
            // others by speeding up. The smallest change is 750 - 458.33 = 291.67 rpm.
            double from = target < 750 ? 1041.67 : 458.33;
            // The model keeps whether it turns apart from its speed, so both are set for a fan
            // already running.
            fan.turning = true;
            fan.rpm = from;
        }
        for (double error : {1.0, 0.9, 1.1}) {
            for (double period : {0.5, 2.0}) {
                LoopRun run =
                    DriveFan(CalibrationOf(FanModel(), error), limits, target, period, 60, fan);
                std::string what = std::string(standing ? "from standstill" : "from turning") +
                                   ", table x" + std::to_string(error) + ", period " +
                                   std::to_string(period);
                // Needed before the upper limit: a run that never settled holds -1, which would
                // pass as at most 20.
                EXPECT_GE(run.settle_seconds, 0) << what;
                EXPECT_LE(run.settle_seconds, 20) << what;
                EXPECT_LE(run.pwm_changes_late, 1) << what;
                // With an exact table only the start kick may carry the fan past its target.
                if (error == 1.0 && !standing) {
                    EXPECT_LE(run.overshoot, 0.02) << what;
                }
                std::printf(
                    "target %7.2f rpm %-15s table x%.1f period %.1f s: settled after %4.1f s, "
                    "overshoot %5.2f %%\n",
                    target, standing ? "from standstill" : "from turning", error, period,
                    run.settle_seconds, 100 * run.overshoot);
            }
        }
    }
}

// Speeds of the controller's surface: pure LOW, 72 F / 45 %, pure MED, 70 F / 70 %, pure HIGH.
INSTANTIATE_TEST_SUITE_P(ControllerSpeeds, LoopOnTheSurface,
                         ::testing::Values(458.33, 613.89, 750.0, 968.75, 1041.67));

// Both calls share one state and one target; only the measured speed differs. At 0 rpm the pwm is
// start_pwm itself, and once the tach shows movement it must fall below that, to what the target
// needs.
TEST(Loop, StandingFanGetsTheStartKick)
{
    FanLimits limits;
    limits.start_pwm = 120;
    LoopState state;
    LoopInput input;
    input.target_rpm = 458.33f;
    input.has_tach = true;
    input.measured_rpm = 0;
    EXPECT_EQ(DecideFanPwm(&state, CalibrationOf(FanModel(), 1), limits, input).pwm, 120);
    input.measured_rpm = 300;
    EXPECT_LT(DecideFanPwm(&state, CalibrationOf(FanModel(), 1), limits, input).pwm, 120);
}

// Four decisions have three periods between them, so the first three calls pass without a fault
// and the fourth reports the stall.
TEST(Loop, ThreePeriodsOfZeroTachAboveStartPwmAreAStall)
{
    FanLimits limits;
    limits.start_pwm = 80;
    // Lower than the full 255, so that the pwm at the stall shows that the limit was used.
    limits.max_pwm = 230;
    LoopState state;
    LoopInput input;
    input.target_rpm = 1000;
    input.has_tach = true;
    input.measured_rpm = 0;
    PwmMap map = CalibrationOf(FanModel(), 1);
    for (int cycle = 0; cycle < 3; cycle++) {
        LoopDecision decision = DecideFanPwm(&state, map, limits, input);
        EXPECT_EQ(decision.fault, Fault::kNone) << cycle;
        EXPECT_FALSE(state.stalled);
    }
    LoopDecision decision = DecideFanPwm(&state, map, limits, input);
    EXPECT_EQ(decision.fault, Fault::kStall);
    EXPECT_EQ(decision.pwm, 230);
    // 200 rpm is far short of the target of 1000, yet turning at all is enough to end the fault at
    // the next decision.
    input.measured_rpm = 200;
    EXPECT_EQ(DecideFanPwm(&state, map, limits, input).fault, Fault::kNone);
}

// A failed sensor leaves no target to trust, so the fan goes to max_pwm from the first decision,
// even with a tach that reports a healthy 900 rpm. Each pass has a fresh state, so neither depends
// on the other.
TEST(Loop, SensorFaultGivesMaxPwmWithOrWithoutTach)
{
    FanLimits limits;
    limits.max_pwm = 210;
    for (bool tach : {false, true}) {
        LoopState state;
        LoopInput input;
        input.sensor_fault = true;
        input.has_tach = tach;
        input.measured_rpm = 900;
        LoopDecision decision = DecideFanPwm(&state, CalibrationOf(FanModel(), 1), limits, input);
        EXPECT_EQ(decision.pwm, 210);
        EXPECT_EQ(decision.fault, Fault::kSensor);
    }
}

// The pwm is interpolated between the two neighbouring points and rounded, 162.5 becoming 163. A
// target above the last point gets that point's pwm, as there is nothing to extrapolate from. The
// input's default of no tach is what selects this path.
TEST(Loop, WithoutTachTheMapGivesThePwm)
{
    PwmMap map;
    map.count = 3;
    map.pwm[0] = 0, map.rpm[0] = 0;
    map.pwm[1] = 100, map.rpm[1] = 500;
    map.pwm[2] = 255, map.rpm[2] = 1120;
    FanLimits limits;
    LoopState state;
    LoopInput input;
    input.target_rpm = 750; // 100 + 155 * 250 / 620 = 162.5
    EXPECT_EQ(DecideFanPwm(&state, map, limits, input).pwm, 163);
    input.target_rpm = 5000;
    EXPECT_EQ(DecideFanPwm(&state, map, limits, input).pwm, 255);
}

// The arguments are the previous target, the wanted one, the rate in rpm per second and the period
// in seconds. A rate of 0 means no limit; 50 over 2 s allows 100, so 500 rises to 600, while a
// drop to 458.33 is within reach and is taken whole. Downwards, 100 over 0.5 s takes 1000 to 950.
TEST(Loop, MaxRpmChangeLimitsTheTargetsStepAndIsOffByDefault)
{
    EXPECT_EQ(LimitRpmChange(500, 1041.67f, 0, 2), 1041.67f);
    EXPECT_EQ(LimitRpmChange(500, 1041.67f, 50, 2), 600);
    EXPECT_EQ(LimitRpmChange(500, 458.33f, 50, 2), 458.33f);
    EXPECT_EQ(LimitRpmChange(1000, 458.33f, 100, 0.5), 950);
}

} // namespace
