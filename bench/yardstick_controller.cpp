// The controller written as one plain function with its tables as constants: no calls but
// the driver contract, no loops, every step in view of the compiler. It rounds where the
// engine rounds, so it gives the engine's bits, and it is what the engine's cycle is timed
// against. Its constants are the knowledge base's own, so there is no copy to keep equal; its
// straight lines hold only for sets of the shapes below, and the build stops if they change.
#include "yardstick_controller.h"

#include <cstring>

#include "fuzzy_engine.h"
#include "knowledge_base.h"

float yardstick_O[5];

namespace
{

constexpr const float *kT = knowledge_base::T;
constexpr const float *kH = knowledge_base::H;
constexpr const float *kFS = knowledge_base::FS;
constexpr const float *kLow = knowledge_base::LOW;
constexpr const float *kMed = knowledge_base::MED;
constexpr const float *kHigh = knowledge_base::HIGH;

constexpr bool SameGrades(const float *A, const float (&expected)[5])
{
    return A[0] == expected[0] && A[1] == expected[1] && A[2] == expected[2] &&
           A[3] == expected[3] && A[4] == expected[4];
}

constexpr bool EvenlySpaced(const float *X)
{
    return X[1] - X[0] == X[2] - X[1] && X[2] - X[1] == X[3] - X[2] && X[3] - X[2] == X[4] - X[3];
}

// A left shoulder, a triangle and a right shoulder over each evenly spaced input universe.
constexpr float kShoulderLeft[5] = {1, 1, 0, 0, 0}, kTriangle[5] = {0, 0, 1, 0, 0},
                kShoulderRight[5] = {0, 0, 0, 1, 1};
static_assert(EvenlySpaced(kT) && EvenlySpaced(kH), "the yardstick needs even spacing");
static_assert(SameGrades(knowledge_base::COOL, kShoulderLeft) &&
                  SameGrades(knowledge_base::WARM, kTriangle) &&
                  SameGrades(knowledge_base::HOT, kShoulderRight) &&
                  SameGrades(knowledge_base::DRY, kShoulderLeft) &&
                  SameGrades(knowledge_base::MOIST, kTriangle) &&
                  SameGrades(knowledge_base::WET, kShoulderRight),
              "the yardstick's fuzzification is written for these input sets");

// The yardstick's seven rules, as (temperature set, humidity set, fan-speed set).
constexpr FuzzyRule kRules[kRuleCount] = {{kNoSet, 2, 2}, {0, 0, 1}, {0, 1, 2}, {1, 0, 0},
                                          {1, 1, 1},      {2, 0, 1}, {2, 1, 2}};
constexpr bool SameRules()
{
    for (int r = 0; r < kRuleCount; r++)
        if (knowledge_base::RULES[r].temperature_set != kRules[r].temperature_set ||
            knowledge_base::RULES[r].humidity_set != kRules[r].humidity_set ||
            knowledge_base::RULES[r].fan_speed_set != kRules[r].fan_speed_set)
            return false;
    return true;
}
static_assert(SameRules(), "the yardstick fires these rules");

} // namespace

// The crisp output, kept from the cycle before when the aggregate is empty, like the engine's.
static float FSo = 0;

void YardstickCycle(void)
{
    float To, Ho;
    GetInputs(&To, &Ho);

    // Left shoulder, triangle and right shoulder over each evenly spaced universe; on a
    // breakpoint the segment to its right decides, and NaN lies beyond the right end.
    const double t_step = 1 / (double(kT[1]) - double(kT[0]));
    float T_COOL = 0, T_WARM = 0, T_HOT = 1;
    if (To < kT[1]) {
        T_COOL = 1, T_HOT = 0;
    } else if (To < kT[2]) {
        const double offset = double(To) - double(kT[1]);
        T_COOL = float(1 - t_step * offset), T_WARM = float(t_step * offset), T_HOT = 0;
    } else if (To < kT[3]) {
        const double offset = double(To) - double(kT[2]);
        T_WARM = float(1 - t_step * offset), T_HOT = float(t_step * offset);
    }
    const double h_step = 1 / (double(kH[1]) - double(kH[0]));
    float H_DRY = 0, H_MOIST = 0, H_WET = 1;
    if (Ho < kH[1]) {
        H_DRY = 1, H_WET = 0;
    } else if (Ho < kH[2]) {
        const double offset = double(Ho) - double(kH[1]);
        H_DRY = float(1 - h_step * offset), H_MOIST = float(h_step * offset), H_WET = 0;
    } else if (Ho < kH[3]) {
        const double offset = double(Ho) - double(kH[2]);
        H_MOIST = float(1 - h_step * offset), H_WET = float(h_step * offset);
    }

    // The seven rules: product for AND; a strength is replaced only by a greater antecedent.
    float FS_HIGH = 0, FS_MED = 0, FS_LOW = 0;
    double a;
    if ((a = H_WET) > FS_HIGH)
        FS_HIGH = float(a);
    if ((a = double(T_COOL) * H_DRY) > FS_MED)
        FS_MED = float(a);
    if ((a = double(T_COOL) * H_MOIST) > FS_HIGH)
        FS_HIGH = float(a);
    if ((a = double(T_WARM) * H_DRY) > FS_LOW)
        FS_LOW = float(a);
    if ((a = double(T_WARM) * H_MOIST) > FS_MED)
        FS_MED = float(a);
    if ((a = double(T_HOT) * H_DRY) > FS_MED)
        FS_MED = float(a);
    if ((a = double(T_HOT) * H_MOIST) > FS_HIGH)
        FS_HIGH = float(a);

    // The scaled consequents merged by maximum, element by element.
    auto merged = [&](int k) {
        float o = float(double(kLow[k]) * FS_LOW);
        o = o > 0 ? o : 0;
        const float med = float(double(kMed[k]) * FS_MED);
        o = med > o ? med : o;
        const float high = float(double(kHigh[k]) * FS_HIGH);
        return high > o ? high : o;
    };
    const float B[5] = {merged(0), merged(1), merged(2), merged(3), merged(4)};

    // Segment midpoints weighted by mean grades; only the sums and the quotient are rounded.
    float yB_sum = 0, B_sum = 0;
    double mean;
    mean = (double(B[0]) + B[1]) / 2;
    yB_sum = float((double(kFS[0]) + kFS[1]) / 2 * mean + yB_sum), B_sum = float(mean + B_sum);
    mean = (double(B[1]) + B[2]) / 2;
    yB_sum = float((double(kFS[1]) + kFS[2]) / 2 * mean + yB_sum), B_sum = float(mean + B_sum);
    mean = (double(B[2]) + B[3]) / 2;
    yB_sum = float((double(kFS[2]) + kFS[3]) / 2 * mean + yB_sum), B_sum = float(mean + B_sum);
    mean = (double(B[3]) + B[4]) / 2;
    yB_sum = float((double(kFS[3]) + kFS[4]) / 2 * mean + yB_sum), B_sum = float(mean + B_sum);
    if (B_sum != 0)
        FSo = float(double(yB_sum) / B_sum);

    std::memcpy(yardstick_O, B, sizeof B);
    SetOutput(FSo);
}
