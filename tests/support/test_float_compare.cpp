// Tests of the float comparison helper, around the places where a bit-level distance goes wrong.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "float_compare.h"

namespace
{

// Checks UlpDistance and FloatWithinUlps with pairs whose distance is known. A table feeds the
// distance test in both argument orders, and the other two tests probe the accepted limit and NaN.
struct UlpCase {
    const char *name;
    float a, b;
    std::int64_t distance;
};

// Its bit pattern is 1, so kTiny and -kTiny have ordinals 1 and -1 and lie 2 apart, with the
// shared zero between them.
const float kTiny = std::numeric_limits<float>::denorm_min();

const UlpCase kUlpCases[] = {
    {"equal values", 613.5f, 613.5f, 0},
    {"next float up", 1.0f, 1.00000012f, 1},
    {"next float down crosses a power of two", 1.0f, 0.99999994f, 1},
    {"plus and minus zero are one value", 0.0f, -0.0f, 0},
    {"smallest values either side of zero", kTiny, -kTiny, 2},
    {"negative neighbours", -2.0f, -2.00000024f, 1},
    {"largest float and infinity", std::numeric_limits<float>::max(),
     std::numeric_limits<float>::infinity(), 1},
};

TEST(FloatCompareTest, UlpDistanceCountsTheFloatsBetween)
{
    for (const UlpCase &c : kUlpCases) {
        EXPECT_EQ(UlpDistance(c.a, c.b), c.distance) << c.name;
        EXPECT_EQ(UlpDistance(c.b, c.a), c.distance) << c.name;
    }
}

TEST(FloatCompareTest, WithinUlpsAcceptsUpToTheLimitOnly)
{
    // The second argument only gives the direction; three steps up from 500 make a distance of 3.
    const float three_up =
        std::nextafter(std::nextafter(std::nextafter(500.0f, 600.0f), 600.0f), 600.0f);
    EXPECT_TRUE(FloatWithinUlps(three_up, 500.0f, 3));
    EXPECT_FALSE(FloatWithinUlps(three_up, 500.0f, 2));
    EXPECT_TRUE(FloatWithinUlps(500.0f, 500.0f));
    EXPECT_FALSE(FloatWithinUlps(std::nextafter(500.0f, 0.0f), 500.0f));
}

TEST(FloatCompareTest, NaNMatchesNothingNotEvenItself)
{
    // Identical NaN bits are 0 apart, so only the explicit isnan test keeps nan from matching
    // itself.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(FloatWithinUlps(nan, nan, 1000));
    EXPECT_FALSE(FloatWithinUlps(nan, 1.0f, 1000));
    EXPECT_FALSE(FloatWithinUlps(1.0f, nan, 1000));
}

} // namespace
