// The controller's inference from two inputs to a fan speed, written once: fuzzification of
// both inputs, the rule table fired in order, the scaled consequents merged into the aggregate
// and its centroid. RunControlCycle, ExplainControlCycle and the batch call's portable path all
// run this code, so they round at the same places; knowledge_base.h is in view, so slopes, flat
// segments and the rule table are constants and every step folds into straight-line code.
#ifndef INFERENCE_H
#define INFERENCE_H

#include <utility>

#include "fuzzy_engine.h"
#include "knowledge_base.h"
#include "set_arithmetic.h"

namespace inference
{

// With no zero-width segment, the last segment that contains a value is the last one that
// starts at or below it. With no breakpoint at zero, the offset into a segment is never
// negative zero, so a flat segment gives its grade plus zero whatever the offset.
constexpr bool IncreasingWithoutZero(const float *X)
{
    return X[0] < X[1] && X[1] < X[2] && X[2] < X[3] && X[3] < X[4] && X[0] != 0 && X[1] != 0 &&
           X[2] != 0 && X[3] != 0 && X[4] != 0;
}
static_assert(IncreasingWithoutZero(knowledge_base::T) && IncreasingWithoutZero(knowledge_base::H),
              "the fuzzification needs increasing input universes without a zero");

// The slopes of a set's four segments, by GetMembership's expression.
struct Slopes {
    double of_segment[kSetSize - 1];
};

constexpr Slopes SlopesOf(const float *X, const float *A)
{
    return {{SegmentSlope(X, A, 0), SegmentSlope(X, A, 1), SegmentSlope(X, A, 2),
             SegmentSlope(X, A, 3)}};
}

// An input variable: its universe and its sets in the order the rule table numbers them.
struct InputVariable {
    const float *X;
    const float *sets[kSetsPerVariable];
    Slopes slopes[kSetsPerVariable];
};

constexpr InputVariable VariableOf(const float *X, const float *const *sets)
{
    return {X,
            {sets[0], sets[1], sets[2]},
            {SlopesOf(X, sets[0]), SlopesOf(X, sets[1]), SlopesOf(X, sets[2])}};
}

constexpr InputVariable TEMPERATURE =
    VariableOf(knowledge_base::T, knowledge_base::TEMPERATURE_SETS);
constexpr InputVariable HUMIDITY = VariableOf(knowledge_base::H, knowledge_base::HUMIDITY_SETS);

// The grades of an input in the variable's sets.
static_assert(kSetsPerVariable == 3, "each variable's three sets are written out below");
struct Grades {
    float of_set[kSetsPerVariable];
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

// A rule's antecedent: the product of its two grades (exact in double, rounded once when
// stored), or the one grade it reads.
template <int r> inline float Antecedent(const Grades &t, const Grades &h)
{
    constexpr FuzzyRule rule = knowledge_base::RULES[r];
    static_assert(rule.temperature_set != kNoSet || rule.humidity_set != kNoSet,
                  "a rule reads at least one input");
    if constexpr (rule.temperature_set == kNoSet)
        return h.of_set[rule.humidity_set];
    else if constexpr (rule.humidity_set == kNoSet)
        return t.of_set[rule.temperature_set];
    else
        return RoundedToFloat(double(t.of_set[rule.temperature_set]) *
                              double(h.of_set[rule.humidity_set]));
}

// The strength of fan-speed set number n.
template <int n> inline float &Strength(CycleExplanation *E)
{
    static_assert(n >= 0 && n < kSetsPerVariable, "a rule names one of the fan-speed sets");
    if constexpr (n == 0)
        return E->FS_LOW;
    else if constexpr (n == 1)
        return E->FS_MED;
    else
        return E->FS_HIGH;
}

// Rule r raises its consequent's strength only when its antecedent is strictly greater.
// Rounding is monotonic, so the larger of the rounded antecedent and the strength is the
// strength the wide comparison gives, found without a branch.
template <int r> inline void FireRule(const Grades &t, const Grades &h, CycleExplanation *E)
{
    constexpr int consequent = knowledge_base::RULES[r].fan_speed_set;
    float &strength = Strength<consequent>(E);
    const float a = Antecedent<r>(t, h);
    E->antecedent[r] = a;
    E->deciding_rule[consequent] = a > strength ? r + 1 : E->deciding_rule[consequent];
    strength = Larger(a, strength);
}

// The rule table walked at compile time: one FireRule per row, in order, from strengths 0.
template <int... r>
inline void FireRules(const Grades &t, const Grades &h, CycleExplanation *E,
                      std::integer_sequence<int, r...>)
{
    E->FS_LOW = E->FS_MED = E->FS_HIGH = 0;
    E->deciding_rule[0] = E->deciding_rule[1] = E->deciding_rule[2] = 0;
    (FireRule<r>(t, h, E), ...);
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
static_assert(NeitherNegativeNorNaN(knowledge_base::ZERO),
              "the aggregate starts from grades of at least zero");

// Element k of the aggregate: the three scaled consequents merged over ZERO in the order of
// DoInferEngine and GetMaximum in the cycle.
inline float Aggregated(int k, const CycleExplanation &E)
{
    const float *const *sets = knowledge_base::FAN_SPEED_SETS;
    const float o = MergedScaled(sets[0][k], E.FS_LOW, knowledge_base::ZERO[k]);
    return MergedScaled(sets[2][k], E.FS_HIGH, MergedScaled(sets[1][k], E.FS_MED, o));
}

// The whole inference for To and Ho into *E; E->FSo is left alone when no rule fires. Every
// field is computed, and a caller that reads only some of them leaves the optimiser to drop
// the others, so the plain cycle pays nothing for the explanation.
[[gnu::always_inline]] inline void Infer(float To, float Ho, CycleExplanation *E)
{
    const Grades h = Fuzzify(HUMIDITY, Ho);
    const Grades t = Fuzzify(TEMPERATURE, To);
    E->To = To, E->Ho = Ho;
    E->T_COOL = t.of_set[0], E->T_WARM = t.of_set[1], E->T_HOT = t.of_set[2];
    E->H_DRY = h.of_set[0], E->H_MOIST = h.of_set[1], E->H_WET = h.of_set[2];

    FireRules(t, h, E, std::make_integer_sequence<int, kRuleCount>());

    // Element by element, with no loop: a local array copied to O left the aggregate in memory
    // in pieces that were read back as one, which costs the cycle several percent.
    E->O[0] = Aggregated(0, *E), E->O[1] = Aggregated(1, *E), E->O[2] = Aggregated(2, *E);
    E->O[3] = Aggregated(3, *E), E->O[4] = Aggregated(4, *E);
    Centroid(knowledge_base::FS, E->O, &E->FSo);
}

} // namespace inference

#endif
