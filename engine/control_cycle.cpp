// One cycle of the controller: fuzzify, fire the seven rules, aggregate and defuzzify. The
// knowledge base is defined in this file, so the cycle is compiled with its values in view:
// slopes, flat segments and midpoints are constants, and nothing depends on the optimiser
// unrolling loops or on tables in another object file.
#include "fuzzy_engine.h"
#include "knowledge_base.h"
#include "set_arithmetic.h"

float R[kSetSize];
float O[kSetSize];

namespace
{

// With no zero-width segment, the last segment that contains a value is the last one that
// starts at or below it. With no breakpoint at zero, the offset into a segment is never
// negative zero, so a flat segment gives its grade plus zero whatever the offset.
constexpr bool IncreasingWithoutZero(const float *X)
{
    return X[0] < X[1] && X[1] < X[2] && X[2] < X[3] && X[3] < X[4] && X[0] != 0 && X[1] != 0 &&
           X[2] != 0 && X[3] != 0 && X[4] != 0;
}
static_assert(IncreasingWithoutZero(T) && IncreasingWithoutZero(H),
              "the cycle's fuzzification needs increasing input universes without a zero");

// The slopes of a set's four segments, by GetMembership's expression.
struct Slopes {
    double of_segment[kSetSize - 1];
};

constexpr Slopes SlopesOf(const float *X, const float *A)
{
    return {{SegmentSlope(X, A, 0), SegmentSlope(X, A, 1), SegmentSlope(X, A, 2),
             SegmentSlope(X, A, 3)}};
}

// An input variable: its universe and its three sets in the order the rules name them.
struct InputVariable {
    const float *X;
    const float *sets[3];
    Slopes slopes[3];
};

constexpr InputVariable TEMPERATURE = {
    T, {COOL, WARM, HOT}, {SlopesOf(T, COOL), SlopesOf(T, WARM), SlopesOf(T, HOT)}};
constexpr InputVariable HUMIDITY = {
    H, {DRY, MOIST, WET}, {SlopesOf(H, DRY), SlopesOf(H, MOIST), SlopesOf(H, WET)}};

// The grades of an input in the variable's three sets.
struct Grades {
    float of_set[3];
};

// GetMembership's grade of set number n at offset xo - X[i] into segment i; on a flat
// segment the offset is finite and not -0, so the grade is a constant.
inline float GradeInSegment(const InputVariable &v, int n, int i, double offset)
{
    const float left_grade = v.sets[n][i];
    const double slope = v.slopes[n].of_segment[i];
    return slope == 0 ? GradeOnFlatSegment(left_grade) : GradeOnSegment(left_grade, slope, offset);
}

inline Grades GradesInSegment(const InputVariable &v, int i, float xo)
{
    const double offset = double(xo) - double(v.X[i]);
    return {{GradeInSegment(v, 0, i, offset), GradeInSegment(v, 1, i, offset),
             GradeInSegment(v, 2, i, offset)}};
}

// The grades at one end of the universe: A[0] left of it, A[4] right of it or for NaN.
inline Grades GradesAtEnd(const InputVariable &v, int end)
{
    return {{v.sets[0][end], v.sets[1][end], v.sets[2][end]}};
}

// GetMembership of xo in each of the variable's sets, with xo's segment found once. When a
// flat end segment gives the same grades as the end itself, the two branches fold into one.
// Always inlined, so that every compiler folds each variable's tables into its own copy.
[[gnu::always_inline]] inline Grades Fuzzify(const InputVariable &v, float xo)
{
    const float *X = v.X;
    if (xo < X[1])
        return X[0] > xo ? GradesAtEnd(v, 0) : GradesInSegment(v, 0, xo);
    if (xo < X[2])
        return GradesInSegment(v, 1, xo);
    if (xo < X[3])
        return GradesInSegment(v, 2, xo);
    return xo <= X[4] ? GradesInSegment(v, 3, xo) : GradesAtEnd(v, kSetSize - 1);
}

// A rule raises its consequent's strength only when its antecedent is strictly greater. The
// product of two floats is exact in double, and rounding is monotonic, so the larger of the
// rounded product and the strength is the same float, found without a branch.
inline void Fire(float grade, float other_grade, float *strength)
{
    *strength = Larger(RoundedToFloat(double(grade) * double(other_grade)), *strength);
}

// GetMaximum(R, o, o) at one element after DoInferEngine(strength, C, R). The merged value
// never falls below ZERO, which is neither negative nor NaN, so a zero grade of C, scaled
// to a zero or a NaN, leaves it as it is.
inline float MergedScaled(float grade, float strength, float o)
{
    return grade == 0 ? o : Larger(Scaled(grade, strength), o);
}

constexpr bool NeitherNegativeNorNaN(const float *A)
{
    return A[0] >= 0 && A[1] >= 0 && A[2] >= 0 && A[3] >= 0 && A[4] >= 0;
}
static_assert(NeitherNegativeNorNaN(ZERO), "the aggregate starts from grades of at least zero");

// Element k of the aggregate: the scaled consequents merged over ZERO in the order of
// DoInferEngine and GetMaximum in the cycle.
inline float Aggregated(int k, float FS_LOW, float FS_MED, float FS_HIGH)
{
    float o = MergedScaled(LOW[k], FS_LOW, ZERO[k]);
    o = MergedScaled(MED[k], FS_MED, o);
    return MergedScaled(HIGH[k], FS_HIGH, o);
}

} // namespace

// Carried over between cycles; always rewritten, since some rule fires for every input.
static float FSo = 0;

void RunControlCycle(void)
{
    float To, Ho;
    GetInputs(&To, &Ho);

    const Grades h = Fuzzify(HUMIDITY, Ho);
    const float H_DRY = h.of_set[0], H_MOIST = h.of_set[1], H_WET = h.of_set[2];
    const Grades t = Fuzzify(TEMPERATURE, To);
    const float T_COOL = t.of_set[0], T_WARM = t.of_set[1], T_HOT = t.of_set[2];

    // Rule 1 takes the humidity's grade alone: the larger of it and the initial zero.
    float FS_HIGH = Larger(H_WET, 0), FS_MED = 0, FS_LOW = 0;
    Fire(T_COOL, H_DRY, &FS_MED);
    Fire(T_COOL, H_MOIST, &FS_HIGH);
    Fire(T_WARM, H_DRY, &FS_LOW);
    Fire(T_WARM, H_MOIST, &FS_MED);
    Fire(T_HOT, H_DRY, &FS_MED);
    Fire(T_HOT, H_MOIST, &FS_HIGH);

    const float aggregate[kSetSize] = {
        Aggregated(0, FS_LOW, FS_MED, FS_HIGH), Aggregated(1, FS_LOW, FS_MED, FS_HIGH),
        Aggregated(2, FS_LOW, FS_MED, FS_HIGH), Aggregated(3, FS_LOW, FS_MED, FS_HIGH),
        Aggregated(4, FS_LOW, FS_MED, FS_HIGH)};
    Centroid(FS, aggregate, &FSo);
    // O is written once, and R ends as after the last of the three inference steps.
    for (int k = 0; k < kSetSize; k++) {
        O[k] = aggregate[k];
        R[k] = Scaled(HIGH[k], FS_HIGH);
    }
    SetOutput(FSo);
}
