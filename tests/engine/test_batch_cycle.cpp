// The batch call against the single cycle: each of its paths, on each instruction set, must give
// the cycle's bits for every check input, whatever the count, and the lanes' grades must be
// GetMembership's for every float in and around the input universes.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#if defined(FUZZYFAN_HIGHWAY_DISPATCH)
#include <hwy/targets.h>
#endif

#include "batch_cycle.h"
#include "check_inputs.h"
#include "cycle_driver.h"
#include "fuzzy_engine.h"

namespace
{

using BatchPath = void (*)(const float *, const float *, float *, int);

struct CheckInputs {
    std::vector<float> temperature, humidity, fan_speed; // fan_speed: the single cycle's
};

// Every check input, with what RunControlCycle gives for it.
const CheckInputs &AllCheckInputs()
{
    static const CheckInputs inputs = [] {
        CheckInputs c;
        const check_inputs::EdgeValues edges = check_inputs::CollectEdgeValues();
        float t, h;
        for (int n = 0; check_inputs::InputsOfCheck(edges, n, &t, &h); n++) {
            c.temperature.push_back(t);
            c.humidity.push_back(h);
            c.fan_speed.push_back(RunCycle(t, h));
        }
        return c;
    }();
    return inputs;
}

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Runs path over all check inputs at once and reports the first input that differs.
void ExpectCycleBitsForEveryCheckInput(BatchPath path)
{
    const CheckInputs &c = AllCheckInputs();
    const int count = int(c.temperature.size());
    std::vector<float> fan_speed(count, -1);
    path(c.temperature.data(), c.humidity.data(), fan_speed.data(), count);
    for (int i = 0; i < count; i++)
        ASSERT_EQ(Bits(fan_speed[i]), Bits(c.fan_speed[i]))
            << "input " << i << ": " << c.temperature[i] << " F, " << c.humidity[i] << " %";
}

// Every count from 0 to 40 at an offset that is not a multiple of eight: each output is the
// cycle's and nothing beyond the count is written.
void ExpectEveryCountWritesItsOutputsOnly(BatchPath path)
{
    const CheckInputs &c = AllCheckInputs();
    constexpr int kOffset = 6561 + 3; // into the binary fractions
    constexpr float kUntouched = -7;
    for (int count = 0; count <= 40; count++) {
        std::vector<float> fan_speed(count + 9, kUntouched);
        path(&c.temperature[kOffset], &c.humidity[kOffset], fan_speed.data(), count);
        for (int i = 0; i < count; i++)
            EXPECT_EQ(Bits(fan_speed[i]), Bits(c.fan_speed[kOffset + i]))
                << "count " << count << ", output " << i;
        for (int i = count; i < count + 9; i++)
            EXPECT_EQ(fan_speed[i], kUntouched) << "count " << count << ", past the end " << i;
    }
}

TEST(BatchCycleTest, GivesTheCycleBitsForEveryCheckInput)
{
    ExpectCycleBitsForEveryCheckInput(ComputeFanSpeeds);
}

TEST(BatchCycleTest, EveryCountWritesItsOutputsOnly)
{
    ExpectEveryCountWritesItsOutputsOnly(ComputeFanSpeeds);
}

TEST(BatchCycleTest, PortablePathGivesTheCycleBitsForEveryCheckInput)
{
    ExpectCycleBitsForEveryCheckInput(ComputeFanSpeedsOneByOne);
    ExpectEveryCountWritesItsOutputsOnly(ComputeFanSpeedsOneByOne);
}

TEST(BatchCycleTest, LeavesTheWorkingSetsAlone)
{
    for (int i = 0; i < kSetSize; i++)
        O[i] = R[i] = 0.125f * float(i);
    const float temperature[9] = {72, 40, 80, 100, 120, 55, 61, 99, 72};
    const float humidity[9] = {45, 20, 60, 80, 100, 33, 47, 21, 45};
    float fan_speed[9];
    ComputeFanSpeeds(temperature, humidity, fan_speed, 9);
    for (int i = 0; i < kSetSize; i++) {
        EXPECT_EQ(O[i], 0.125f * float(i));
        EXPECT_EQ(R[i], 0.125f * float(i));
    }
}

#if FUZZYFAN_HAS_LANES_PATH

// Every float from half the universe's first breakpoint to twice its last, a vector's worth at
// a time, against GetMembership in each of the variable's sets.
void ExpectGetMembershipBitsForEveryFloatAround(BatchInput input, const float *X,
                                                const float *const *sets)
{
    std::uint32_t bits = Bits(X[0] / 2);
    const std::uint32_t last = Bits(X[kSetSize - 1] * 2);
    long checked = 0;
    while (bits <= last) {
        float xo[kMostGradedValues];
        for (float &x : xo) {
            const std::uint32_t b = bits <= last ? bits++ : last;
            std::memcpy(&x, &b, sizeof x);
        }
        float grades[kSetsPerVariable][kMostGradedValues];
        GradesInLanes(input, xo, kMostGradedValues, grades);
        for (int i = 0; i < kMostGradedValues; i++)
            for (int n = 0; n < kSetsPerVariable; n++)
                if (Bits(grades[n][i]) != Bits(GetMembership(xo[i], X, sets[n])))
                    FAIL() << LanesTargetName() << ", set " << n << " at " << xo[i] << " (bits "
                           << std::hex << Bits(xo[i]) << "): " << grades[n][i] << " instead of "
                           << GetMembership(xo[i], X, sets[n]);
        checked += kMostGradedValues;
    }
    EXPECT_GT(checked, 1L << 24); // millions of floats, not a handful
}

// The grades left and right of the universe, for NaN and the infinities.
void ExpectEndGradesOutsideTheUniverse()
{
    const check_inputs::EdgeValues edges = check_inputs::CollectEdgeValues();
    ASSERT_LE(edges.count, kMostGradedValues);
    float t[kSetsPerVariable][kMostGradedValues], h[kSetsPerVariable][kMostGradedValues];
    GradesInLanes(BatchInput::kTemperature, edges.value, edges.count, t);
    GradesInLanes(BatchInput::kHumidity, edges.value, edges.count, h);
    for (int i = 0; i < edges.count; i++)
        for (int n = 0; n < kSetsPerVariable; n++) {
            const float xo = edges.value[i];
            EXPECT_EQ(Bits(t[n][i]), Bits(GetMembership(xo, T, TEMPERATURE_SETS[n])))
                << LanesTargetName() << " at " << xo;
            EXPECT_EQ(Bits(h[n][i]), Bits(GetMembership(xo, H, HUMIDITY_SETS[n])))
                << LanesTargetName() << " at " << xo;
        }
}

#if defined(FUZZYFAN_HIGHWAY_DISPATCH)

// Runs check once on each instruction set that the build compiled and this machine runs, the
// others switched off, so that the narrower ones stay tested on a machine with wider vectors.
template <class Check> void OnEveryInstructionSet(Check check)
{
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    for (std::int64_t target : targets) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        EXPECT_STREQ(LanesTargetName(), hwy::TargetName(target));
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
    EXPECT_GT(targets.size(), 1u) << "a dispatching build compiles more than one instruction set";
}

#else

template <class Check> void OnEveryInstructionSet(Check check)
{
    check();
}

#endif

TEST(BatchCycleLanesTest, GivesTheCycleBitsForEveryCheckInputOnEveryInstructionSet)
{
    OnEveryInstructionSet([] {
        ExpectCycleBitsForEveryCheckInput(ComputeFanSpeedsInLanes);
        ExpectEveryCountWritesItsOutputsOnly(ComputeFanSpeedsInLanes);
    });
}

TEST(BatchCycleLanesTest, TemperatureGradesAreGetMembershipsForEveryFloatAroundTheUniverse)
{
    OnEveryInstructionSet([] {
        ExpectGetMembershipBitsForEveryFloatAround(BatchInput::kTemperature, T, TEMPERATURE_SETS);
    });
}

TEST(BatchCycleLanesTest, HumidityGradesAreGetMembershipsForEveryFloatAroundTheUniverse)
{
    OnEveryInstructionSet([] {
        ExpectGetMembershipBitsForEveryFloatAround(BatchInput::kHumidity, H, HUMIDITY_SETS);
    });
}

TEST(BatchCycleLanesTest, GradesOutsideTheUniverseAreTheEndGrades)
{
    OnEveryInstructionSet(ExpectEndGradesOutsideTheUniverse);
}

#endif

} // namespace
