// Tests of the controller cycle through the driver contract: each test sets the inputs, runs
// one cycle and looks at what reached SetOutput and at O.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "cycle_driver.h"
#include "float_compare.h"
#include "fuzzy_engine.h"
#include "reference_controller.h"

namespace
{

std::string Printed(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return text;
}

TEST(ControlCycleTest, TemperatureSeventyTwoHumidityFortyFive)
{
    const float fan_speed = RunCycle(72, 45);
    // Strengths: low 0.45 (rule 4), medium 0.3 (rule 2 beats rule 5's 0.15), high 0.1 (rule 3).
    const float expected[5] = {0.45f, 0.45f, 0.3f, 0.1f, 0.1f};
    // The grades 0.6 and 0.4 are rounded to float, so their products land within one ulp.
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(FloatWithinUlps(O[i], expected[i], 1)) << i;
    // 613.888...: those grades and four float sums each rounded, a few ulp at most.
    EXPECT_TRUE(FloatWithinUlps(fan_speed, 5525.0f / 9, 4));
    EXPECT_EQ(Printed(fan_speed), "613.89");
}

struct CycleCase {
    float temperature, humidity;
    const float *aggregate; // the expected O, or nullptr
    const char *printed;
};

const CycleCase kCycleCases[] = {
    {80, 20, LOW, "458.33"},     {80, 60, MED, "750.00"},      {40, 20, MED, "750.00"},
    {40, 80, HIGH, "1041.67"},   {80, 80, HIGH, "1041.67"},    {120, 100, HIGH, "1041.67"},
    {70, 70, nullptr, "968.75"}, {70, 75, nullptr, "1012.50"},
};

class CycleCaseTest : public testing::TestWithParam<CycleCase>
{
};

TEST_P(CycleCaseTest, GivesTheKnownFanSpeed)
{
    const CycleCase &c = GetParam();
    const float fan_speed = RunCycle(c.temperature, c.humidity);
    EXPECT_EQ(Printed(fan_speed), c.printed);
    if (c.aggregate) {
        for (int i = 0; i < 5; i++)
            EXPECT_TRUE(FloatWithinUlps(O[i], c.aggregate[i])) << i;
    }
}

void PrintTo(const CycleCase &c, std::ostream *os)
{
    *os << c.temperature << "F " << c.humidity << "%";
}

INSTANTIATE_TEST_SUITE_P(KnownPoints, CycleCaseTest, testing::ValuesIn(kCycleCases));

TEST(ControlCycleTest, SeventySixAndTwentyIsJustBelowFiveHundred)
{
    EXPECT_TRUE(FloatWithinUlps(RunCycle(76, 20), std::nextafter(500.0f, 0.0f)));
}

TEST(ControlCycleTest, EveryIntegerPairMatchesWideArithmetic)
{
    for (int temperature = 40; temperature <= 120; temperature++)
        for (int humidity = 20; humidity <= 100; humidity++) {
            const float expected = reference::FanSpeed(float(temperature), float(humidity));
            ASSERT_TRUE(FloatWithinUlps(RunCycle(float(temperature), float(humidity)), expected))
                << temperature << " F, " << humidity << " %";
        }
}

// Exact binary fractions, the same floats on every machine, at odd steps that land at many
// offsets into every segment and a little past both ends of each universe; the aggregate is
// the strengths at the fan-speed breakpoints of LOW, LOW, MED, HIGH, HIGH.
TEST(ControlCycleTest, BinaryFractionPairsMatchWideArithmetic)
{
    for (int i = 0; i * 13 <= 84 * 128; i++)
        for (int j = 0; j * 11 <= 84 * 128; j++) {
            const float temperature = 38 + float(i * 13) / 128;
            const float humidity = 18 + float(j * 11) / 128;
            const float expected = reference::FanSpeed(temperature, humidity);
            ASSERT_TRUE(FloatWithinUlps(RunCycle(temperature, humidity), expected))
                << temperature << " F, " << humidity << " %";
            ASSERT_EQ(O[0], O[1]);
            ASSERT_EQ(O[3], O[4]);
        }
}

TEST(ControlCycleTest, OutOfRangeInputsBehaveLikeTheNearestEnd)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Pair {
        float temperature, humidity, like_temperature, like_humidity;
    };
    const Pair pairs[] = {
        {-1e30f, 45, 40, 45}, {1e30f, 45, 120, 45}, {-inf, 30, 40, 30},   {inf, 30, 120, 30},
        {72, -1e30f, 72, 20}, {72, 1e30f, 72, 100}, {72, -inf, 72, 20},   {72, inf, 72, 100},
        {nan, 30, 120, 30},   {72, nan, 72, 100},   {nan, nan, 120, 100}, {-500, 500, 40, 100},
    };
    for (const Pair &p : pairs) {
        const float outside = RunCycle(p.temperature, p.humidity);
        const float inside = RunCycle(p.like_temperature, p.like_humidity);
        EXPECT_FALSE(std::isnan(outside));
        EXPECT_TRUE(FloatWithinUlps(outside, inside)) << p.temperature << ", " << p.humidity;
        EXPECT_GE(outside, 458.33f);
        EXPECT_LE(outside, 1041.67f);
    }
}

TEST(ControlCycleTest, EachCycleRebuildsTheAggregateFromScratch)
{
    RunCycle(40, 100);
    RunCycle(80, 20);
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(FloatWithinUlps(O[i], LOW[i])) << i;
}

} // namespace
