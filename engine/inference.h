// The knowledge base as the inference reads it, and the inference in one lane: RunControlCycle,
// ExplainControlCycle and the batch call's portable path run inference_lanes.h's steps, as the
// batch call's vector lanes do, so all of them round at the same places; knowledge_base.h is in
// view, so slopes, flat segments and the rule table are constants and every step folds into
// straight-line code.
#ifndef INFERENCE_H
#define INFERENCE_H

#include "fuzzy_engine.h"
#include "knowledge_base.h"
#include "one_lane.h"
#include "set_arithmetic.h"

// The input variables with the constants the fuzzification derives from them, in a namespace of
// their own so that calls taking them find no inference steps by their argument's type.
namespace input_variables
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

} // namespace input_variables

namespace inference
{

using input_variables::HUMIDITY;
using input_variables::InputVariable;
using input_variables::TEMPERATURE;

#include "inference_lanes.h"

// Where doubles are computed by library routines (Cortex-M cores), a mispredicted branch costs a
// few cycles against the hundreds of a double operation, so the single cycle branches there and
// computes only the chosen segment; elsewhere it runs without a branch on its inputs.
#if defined(__arm__) && !(defined(__ARM_FP) && (__ARM_FP & 8))
using SingleLane = OneLane<true>;
#elif defined(__SSE2__) && FLT_EVAL_METHOD == 0
using SingleLane = OneLaneSse2;
#else
using SingleLane = OneLane<false>;
#endif

// The whole inference for To and Ho in one lane into *E; E->FSo is left alone when no rule
// fires.
[[gnu::always_inline]] inline void Infer(float To, float Ho, CycleExplanation *E)
{
    static_assert(kSetsPerVariable == 3, "the explanation names three grades of each input and "
                                         "three strengths (T_COOL ... FS_HIGH)");
    using L = SingleLane;
    LaneInference<L> I;
    Infer<L>(L::SetNarrow(To), L::SetNarrow(Ho), L::SetNarrow(E->FSo), I);
    E->To = To, E->Ho = Ho;
    E->T_COOL = L::Lane(I.temperature.of_set[0]), E->T_WARM = L::Lane(I.temperature.of_set[1]);
    E->T_HOT = L::Lane(I.temperature.of_set[2]);
    E->H_DRY = L::Lane(I.humidity.of_set[0]), E->H_MOIST = L::Lane(I.humidity.of_set[1]);
    E->H_WET = L::Lane(I.humidity.of_set[2]);
    FUZZYFAN_UNROLLED
    for (int r = 0; r < kRuleCount; r++)
        E->antecedent[r] = L::Lane(I.antecedent[r]);
    E->FS_LOW = L::Lane(I.strength[0]), E->FS_MED = L::Lane(I.strength[1]);
    E->FS_HIGH = L::Lane(I.strength[2]);
    FUZZYFAN_UNROLLED
    for (int n = 0; n < kSetsPerVariable; n++)
        E->deciding_rule[n] = int(L::Lane(I.deciding_rule[n]));
    FUZZYFAN_UNROLLED
    for (int k = 0; k < kSetSize; k++)
        E->O[k] = L::Lane(I.O[k]);
    E->FSo = L::Lane(I.FSo);
}

} // namespace inference

#endif
