// The controller written as one plain function with its tables as constants: no calls but
// the driver contract, no loops, every step in view of the compiler. It rounds where the
// engine rounds, so it gives the engine's bits, and it is what the engine's cycle is timed
// against.
#include "yardstick_controller.h"

#include <cstring>

#include "fuzzy_engine.h"

float yardstick_O[5];

namespace
{

constexpr float kT[5] = {40, 60, 80, 100, 120};
constexpr float kH[5] = {20, 40, 60, 80, 100};
constexpr float kFS[5] = {250, 500, 750, 1000, 1250};
constexpr float kLow[5] = {1, 1, 0, 0, 0};
constexpr float kMed[5] = {0, 0, 1, 0, 0};
constexpr float kHigh[5] = {0, 0, 0, 1, 1};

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
