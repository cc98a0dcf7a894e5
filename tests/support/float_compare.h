// One helper for comparing floats in tests: exact, or within a few units in the last place.
#ifndef TESTS_FLOAT_COMPARE_H
#define TESTS_FLOAT_COMPARE_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>

#include <gtest/gtest.h>

// Maps the float's bits onto a line on which neighbouring floats are neighbouring integers,
// with +0 and -0 on the same point.
inline std::int64_t FloatOrdinal(float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? -std::int64_t(bits & 0x7FFFFFFF) : std::int64_t(bits);
}

// How many steps from one float to the next lie between a and b (0 when they are equal).
inline std::int64_t UlpDistance(float a, float b)
{
    std::int64_t d = FloatOrdinal(a) - FloatOrdinal(b);
    return d < 0 ? -d : d;
}

// Whether actual is expected, or at most max_ulps floats away from it; NaN matches nothing.
// With max_ulps 0 this is exact equality.
inline testing::AssertionResult FloatWithinUlps(float actual, float expected, int max_ulps = 0)
{
    if (!std::isnan(actual) && !std::isnan(expected) && UlpDistance(actual, expected) <= max_ulps)
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << std::setprecision(std::numeric_limits<float>::max_digits10) << actual
            << " is not within " << max_ulps << " ulp of " << expected;
    if (!std::isnan(actual) && !std::isnan(expected))
        failure << " (" << UlpDistance(actual, expected) << " ulp apart)";
    return failure;
}

#endif
