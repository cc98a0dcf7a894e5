// Tests of the four fuzzy set operations on the built-in sets and on small sets of their own.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "float_compare.h"
#include "fuzzy_engine.h"

namespace
{

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// X holds the five breakpoints of a universe in ascending order and A the grade at each of them;
// the grade at xo is read off the line between neighbours.
struct MembershipCase {
    const char *name;
    float xo;
    const float *X;
    const float *A;
    float expected;
};

// Sets with zero-width segments: one at the end, and one inside the universe.
const float kZeroWidthLast[5] = {0, 1, 2, 3, 3};
// Used with kZeroWidthLast, where the last two breakpoints are both 3, this set and the next hold
// 0.2 and 0.7 there in opposite order. Expecting 0.7 from both shows that the larger grade wins,
// not the one at a fixed position.
const float kRisingAtLastBreakpoint[5] = {0, 0, 0, 0.2f, 0.7f};
const float kFallingAtLastBreakpoint[5] = {0, 0, 0, 0.7f, 0.2f};
const float kZeroWidthInside[5] = {0, 1, 1, 2, 3};
const float kStepDownInside[5] = {0, 0.8f, 0.2f, 0.5f, 0};

// The decimal grades follow from the 20-unit segments: 72 lies between 60 and 80, so COOL is (80 -
// 72) / 20 = 0.4 and WARM 12 / 20 = 0.6. NaN shares the last grade with inputs above the universe.
const MembershipCase kMembershipCases[] = {
    {"temperature 72 is 0.4 cool", 72, T, COOL, 0.4f},
    {"temperature 72 is 0.6 warm", 72, T, WARM, 0.6f},
    {"temperature 72 is not hot", 72, T, HOT, 0},
    {"humidity 45 is 0.75 dry", 45, H, DRY, 0.75f},
    {"humidity 45 is 0.25 moist", 45, H, MOIST, 0.25f},
    {"humidity 45 is not wet", 45, H, WET, 0},
    {"far below the universe takes the first grade", -1e30f, T, COOL, 1},
    {"minus infinity takes the first grade", -kInf, T, HOT, 0},
    {"far above the universe takes the last grade", 1e30f, T, HOT, 1},
    {"plus infinity takes the last grade", kInf, T, COOL, 0},
    {"NaN takes the last grade", kNaN, H, WET, 1},
    {"NaN takes the last grade of a falling set", kNaN, H, DRY, 0},
    {"the first breakpoint takes the first grade", 40, T, COOL, 1},
    {"an interior breakpoint takes its own grade", 80, T, WARM, 1},
    {"the shoulder's corner keeps full grade", 60, T, COOL, 1},
    {"the last breakpoint takes the last grade", 120, T, HOT, 1},
    {"halfway up the rising edge", 90, T, HOT, 0.5f},
    {"zero-width last segment picks the larger, rising", 3, kZeroWidthLast, kRisingAtLastBreakpoint,
     0.7f},
    {"zero-width last segment picks the larger, falling", 3, kZeroWidthLast,
     kFallingAtLastBreakpoint, 0.7f},
    {"zero-width inner segment never decides", 1, kZeroWidthInside, kStepDownInside, 0.2f},
    {"beside a zero-width segment the line still holds", 1.5f, kZeroWidthInside, kStepDownInside,
     0.35f},
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the same namespace
// as MembershipCase; without it a failure would show the struct as raw bytes.
void PrintTo(const MembershipCase &c, std::ostream *os)
{
    *os << c.name;
}

class MembershipTest : public testing::TestWithParam<MembershipCase>
{
};

TEST_P(MembershipTest, GradeMatches)
{
    const MembershipCase &c = GetParam();
    // One rounding to float of a wide expression: at most one ulp from the decimal grade.
    EXPECT_TRUE(FloatWithinUlps(GetMembership(c.xo, c.X, c.A), c.expected, 1)) << c.name;
}

// The prefix makes the suite Grades/MembershipTest, which keeps it apart from the plain TEST below
// that uses the bare name and takes no parameter.
INSTANTIATE_TEST_SUITE_P(Grades, MembershipTest, testing::ValuesIn(kMembershipCases));

TEST(MembershipTest, ThreeSetsOfEachVariableAddUpToOne)
{
    // At each breakpoint one set of a variable has grade 1 and the other two 0, and the grades are
    // linear in between, so the sum stays 1. Changing one set's table without its neighbours
    // breaks this.
    const float *const sets[3][3] = {{COOL, WARM, HOT}, {DRY, MOIST, WET}, {LOW, MED, HIGH}};
    const float *const universes[3] = {T, H, FS};
    for (int v = 0; v < 3; v++) {
        const float *X = universes[v];
        // Steps of 0.5 are exact in float, so xo does not drift, and the range runs 10 past both
        // ends to cover the held end grades as well.
        for (float xo = X[0] - 10; xo <= X[4] + 10; xo += 0.5f) {
            float sum = 0;
            for (const float *A : sets[v])
                sum += GetMembership(xo, X, A);
            // Three grades and two float additions, each rounded once.
            EXPECT_TRUE(FloatWithinUlps(sum, 1.0f, 4)) << "variable " << v << " at " << xo;
        }
    }
}

TEST(MaximumTest, TakesTheLargerGradeElementByElement)
{
    // The pairs cover a larger first operand, a larger second one, and ties at 1 and at 0.
    const float A[5] = {0, 0.5f, 1, 0.25f, 0};
    const float B[5] = {0.1f, 0.4f, 1, 0.75f, 0};
    const float expected[5] = {0.1f, 0.5f, 1, 0.75f, 0};
    float C[5];
    GetMaximum(A, B, C);
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(FloatWithinUlps(C[i], expected[i])) << i;
}

// The cycle's steps merge into the running aggregate in place, so GetMaximum must not read an
// element of the second operand after overwriting it. The result in a separate array serves as the
// reference.
TEST(MaximumTest, ResultMayBeTheSecondOperand)
{
    const float first[5] = {0.3f, 0, 0.9f, 0.2f, 0.6f};
    const float second[5] = {0.1f, 0.5f, 0.9f, 0.8f, 0};
    float separate[5];
    GetMaximum(first, second, separate);

    float aliased[5];
    for (int i = 0; i < 5; i++)
        aliased[i] = second[i];
    GetMaximum(first, aliased, aliased);
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(FloatWithinUlps(aliased[i], separate[i])) << i;
}

TEST(InferEngineTest, ScalesTheConsequentInsteadOfClippingIt)
{
    // Clipping at 0.5 would give {0, 0.5, 0.5, 0.25, 0}, so the elements with grades 0.5 and 0.25
    // are the ones that tell the two methods apart.
    const float consequent[5] = {0, 0.5f, 1, 0.25f, 0};
    const float expected[5] = {0, 0.25f, 0.5f, 0.125f, 0};
    float scaled[5];
    DoInferEngine(0.5f, consequent, scaled);
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(FloatWithinUlps(scaled[i], expected[i])) << i;
}

struct DefuzzifyCase {
    const char *name;
    float Y[5];
    float B[5];
    float expected;
};

// A segment counts at its midpoint with the mean of its two end grades as weight. Pure low weighs
// 375 by 1 and 625 by 0.5, which gives 687.5 / 1.5 = 1375 / 3. In the last case (5 * 0.5 + 56 * 1)
// / 1.5 = 39, while weighting by width would land near 55.5.
const DefuzzifyCase kDefuzzifyCases[] = {
    {"pure low", {250, 500, 750, 1000, 1250}, {1, 1, 0, 0, 0}, 1375.0f / 3},
    {"pure medium", {250, 500, 750, 1000, 1250}, {0, 0, 1, 0, 0}, 750},
    {"pure high", {250, 500, 750, 1000, 1250}, {0, 0, 0, 1, 1}, 3125.0f / 3},
    // Midpoints 5 and 56 weigh 0.5 and 1 whatever the segments' widths.
    {"segment width does not weigh", {0, 2, 4, 6, 106}, {0, 0, 0, 1, 1}, 39},
};

void PrintTo(const DefuzzifyCase &c, std::ostream *os)
{
    *os << c.name;
}

class DefuzzifyTest : public testing::TestWithParam<DefuzzifyCase>
{
};

TEST_P(DefuzzifyTest, CentroidOfSegmentMidpoints)
{
    const DefuzzifyCase &c = GetParam();
    // Starting from -1 makes a call that writes nothing fail, as no expected centroid is negative.
    float output = -1;
    DeFuzzyOutput(c.Y, c.B, &output);
    // The sums are exact for these grades, so only the division rounds.
    EXPECT_TRUE(FloatWithinUlps(output, c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Centroids, DefuzzifyTest, testing::ValuesIn(kDefuzzifyCases));

// With all grades 0 the weights sum to 0 and there is no centroid to divide out. The caller's
// value survives, so a caller has to initialise the output before the call; 123.25 lies below any
// centroid over FS and cannot be mistaken for one.
TEST(DefuzzifyTest, EmptyAggregateLeavesTheOutputUntouched)
{
    float output = 123.25f;
    DeFuzzyOutput(FS, ZERO, &output);
    EXPECT_TRUE(FloatWithinUlps(output, 123.25f));
}

} // namespace
