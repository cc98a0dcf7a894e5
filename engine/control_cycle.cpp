// One cycle of the controller: fuzzify, fire the seven rules, aggregate and defuzzify. The
// knowledge base is defined in this file, so the cycle is compiled with its values in view:
// slopes and midpoints are constants, and nothing depends on the optimiser unrolling loops.
#include <cstring>

#include "fuzzy_engine.h"
#include "knowledge_base.h"
#include "set_arithmetic.h"

float R[kSetSize];
float O[kSetSize];

namespace
{

constexpr bool StrictlyIncreasing(const float *X)
{
    return X[0] < X[1] && X[1] < X[2] && X[2] < X[3] && X[3] < X[4];
}
// With no zero-width segment, the last segment containing a value is the last one that
// starts at or below it, which Locate finds by counting.
static_assert(StrictlyIncreasing(T) && StrictlyIncreasing(H), "input universes must increase");

// Where a crisp value lies in an input universe, found once and shared by its three sets.
struct Position {
    int segment;   // the last segment that contains the value, 0 to 3
    double offset; // the value minus the segment's left breakpoint
    bool below;    // left of the universe
    bool above;    // right of the universe, or not a number
};

Position Locate(float xo, const float *X)
{
    const int segment = int(xo >= X[1]) + int(xo >= X[2]) + int(xo >= X[3]);
    return {segment, double(xo) - double(X[segment]), X[0] > xo, !(xo <= X[4])};
}

// The slopes of a built-in set's four segments, by GetMembership's expression.
struct Slopes {
    double of_segment[kSetSize - 1];
};

constexpr Slopes SlopesOf(const float *X, const float *A)
{
    return {{SegmentSlope(X, A, 0), SegmentSlope(X, A, 1), SegmentSlope(X, A, 2),
             SegmentSlope(X, A, 3)}};
}

constexpr Slopes COOL_SLOPES = SlopesOf(T, COOL), WARM_SLOPES = SlopesOf(T, WARM),
                 HOT_SLOPES = SlopesOf(T, HOT);
constexpr Slopes DRY_SLOPES = SlopesOf(H, DRY), MOIST_SLOPES = SlopesOf(H, MOIST),
                 WET_SLOPES = SlopesOf(H, WET);

// GetMembership(xo, X, A) for the position of xo in X.
float Grade(const Position &p, const float *A, const Slopes &slopes)
{
    const float inside = GradeOnSegment(A[p.segment], slopes.of_segment[p.segment], p.offset);
    return p.below ? A[0] : p.above ? A[4] : inside;
}

// A rule raises its consequent's strength only when its antecedent is strictly greater, so
// rules sharing a consequent combine by maximum; rounding the maximum gives the same float.
void Fire(double antecedent, float *strength)
{
    const double current = double(*strength);
    *strength = float(antecedent > current ? antecedent : current);
}

// Element k of the aggregate: the scaled consequents merged over ZERO in the order of
// DoInferEngine and GetMaximum in the cycle.
float Aggregated(int k, float FS_LOW, float FS_MED, float FS_HIGH)
{
    float o = Larger(Scaled(LOW[k], FS_LOW), ZERO[k]);
    o = Larger(Scaled(MED[k], FS_MED), o);
    return Larger(Scaled(HIGH[k], FS_HIGH), o);
}

} // namespace

// Carried over between cycles; always rewritten, since some rule fires for every input.
static float FSo = 0;

void RunControlCycle(void)
{
    float To, Ho;
    GetInputs(&To, &Ho);

    const Position h = Locate(Ho, H);
    const float H_WET = Grade(h, WET, WET_SLOPES);
    const float H_MOIST = Grade(h, MOIST, MOIST_SLOPES);
    const float H_DRY = Grade(h, DRY, DRY_SLOPES);
    const Position t = Locate(To, T);
    const float T_COOL = Grade(t, COOL, COOL_SLOPES);
    const float T_WARM = Grade(t, WARM, WARM_SLOPES);
    const float T_HOT = Grade(t, HOT, HOT_SLOPES);

    float FS_HIGH = 0, FS_MED = 0, FS_LOW = 0;
    Fire(double(H_WET), &FS_HIGH);
    Fire(double(T_COOL) * double(H_DRY), &FS_MED);
    Fire(double(T_COOL) * double(H_MOIST), &FS_HIGH);
    Fire(double(T_WARM) * double(H_DRY), &FS_LOW);
    Fire(double(T_WARM) * double(H_MOIST), &FS_MED);
    Fire(double(T_HOT) * double(H_DRY), &FS_MED);
    Fire(double(T_HOT) * double(H_MOIST), &FS_HIGH);

    const float aggregate[kSetSize] = {
        Aggregated(0, FS_LOW, FS_MED, FS_HIGH), Aggregated(1, FS_LOW, FS_MED, FS_HIGH),
        Aggregated(2, FS_LOW, FS_MED, FS_HIGH), Aggregated(3, FS_LOW, FS_MED, FS_HIGH),
        Aggregated(4, FS_LOW, FS_MED, FS_HIGH)};
    // R ends each cycle as the last consequent scaled, as after the three inference steps.
    const float last_scaled[kSetSize] = {Scaled(HIGH[0], FS_HIGH), Scaled(HIGH[1], FS_HIGH),
                                         Scaled(HIGH[2], FS_HIGH), Scaled(HIGH[3], FS_HIGH),
                                         Scaled(HIGH[4], FS_HIGH)};
    Centroid(FS, aggregate, &FSo);
    std::memcpy(O, aggregate, sizeof O);
    std::memcpy(R, last_scaled, sizeof R);
    SetOutput(FSo);
}
