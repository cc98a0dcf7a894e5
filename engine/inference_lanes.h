// The controller's inference from two inputs to a fan speed, written once over lanes: a lane
// type L holds one or many independent cycles and gives the few operations below on them, in
// double, with floats stored by L::StoredAsFloat. Every step is a straight line of selects, so
// no branch depends on an input. One lane (one_lane.h) is the single cycle and the
// explanation; many lanes (batch_cycle_lanes.cpp) are the batch call. This file has no include
// guard: its includer opens a namespace around it, once per instruction set the lanes are
// compiled for, and has included knowledge_base.h and set_arithmetic.h before.
//
// L provides: the types Wide (a double in each lane) and Mask (a truth in each lane), and
// Set(c), Add, Sub, Mul, Div, Less, LessOrEqual, Greater, NotEqual, Not, Select(mask, yes, no)
// and StoredAsFloat(w), the value each lane keeps when it is stored as a float.

// The grades of an input in the variable's sets, one Wide per set.
template <class L> struct LaneGrades {
    typename L::Wide of_set[kSetsPerVariable];
};

// Loops over the knowledge base are unrolled, so that its values fold into constants and every
// test on them disappears.
#define FUZZYFAN_UNROLLED _Pragma("GCC unroll 16")

// A table's value at the lane's segment: value[i] where xo lies at or above X[i] (at_or_above
// has the masks of X[1], X[2], X[3]); a value equal to the one before costs nothing.
template <class L, class Value>
inline typename L::Wide BySegment(const typename L::Mask *at_or_above, const Value *value)
{
    typename L::Wide v = L::Set(value[0]);
    FUZZYFAN_UNROLLED
    for (int i = 1; i < kSetSize - 1; i++)
        v = value[i] == value[i - 1] ? v : L::Select(at_or_above[i - 1], L::Set(value[i]), v);
    return v;
}

// GetMembership of xo in each of the variable's sets, without a branch: the lane's segment is
// the last one that starts at or below xo (the universe is increasing), its grade is the left
// grade plus slope times offset, rounded as stored; left of the universe the first grade, right
// of it or for NaN the last. With no breakpoint at zero the offset is never -0, so on a flat
// segment the grade is its left grade plus zero, as GetMembership gives it.
template <class L>
[[gnu::always_inline]] inline LaneGrades<L> Fuzzify(const InputVariable &v, typename L::Wide xo)
{
    using Wide = typename L::Wide;
    using Mask = typename L::Mask;
    const float *X = v.X;
    static_assert(kSetSize == 5, "a universe has the three inner breakpoints below");
    const Mask at_or_above[kSetSize - 2] = {L::LessOrEqual(L::Set(X[1]), xo),
                                            L::LessOrEqual(L::Set(X[2]), xo),
                                            L::LessOrEqual(L::Set(X[3]), xo)};
    const Mask left = L::Less(xo, L::Set(X[0]));
    const Mask right = L::Not(L::LessOrEqual(xo, L::Set(X[kSetSize - 1])));
    const Wide offset = L::Sub(xo, BySegment<L>(at_or_above, X));
    LaneGrades<L> g;
    FUZZYFAN_UNROLLED
    for (int n = 0; n < kSetsPerVariable; n++) {
        const float *A = v.sets[n];
        const Wide left_grade = BySegment<L>(at_or_above, A);
        const Wide slope = BySegment<L>(at_or_above, v.slopes[n].of_segment);
        const Wide inside = L::StoredAsFloat(L::Add(left_grade, L::Mul(slope, offset)));
        g.of_set[n] =
            L::Select(left, L::Set(A[0]), L::Select(right, L::Set(A[kSetSize - 1]), inside));
    }
    return g;
}

// What the inference computes for each lane; a caller that reads only the fan speed leaves the
// optimiser to drop the rest.
template <class L> struct LaneInference {
    LaneGrades<L> temperature, humidity;
    typename L::Wide antecedent[kRuleCount];
    typename L::Wide strength[kSetsPerVariable];      // of LOW, MED, HIGH
    typename L::Wide deciding_rule[kSetsPerVariable]; // the rule number, 0 for none
    typename L::Wide O[kSetSize];                     // the aggregate
    typename L::Wide FSo;
};

// A rule's antecedent: the product of its two grades (exact in double, rounded once when
// stored), or the one grade it reads.
template <class L>
inline typename L::Wide Antecedent(const FuzzyRule &rule, const LaneGrades<L> &t,
                                   const LaneGrades<L> &h)
{
    if (rule.temperature_set == kNoSet)
        return h.of_set[rule.humidity_set];
    if (rule.humidity_set == kNoSet)
        return t.of_set[rule.temperature_set];
    return L::StoredAsFloat(L::Mul(t.of_set[rule.temperature_set], h.of_set[rule.humidity_set]));
}

// The rule table fired in order from strengths 0: a rule raises its consequent's strength only
// where its antecedent is strictly greater.
template <class L> inline void FireRules(LaneInference<L> &I)
{
    FUZZYFAN_UNROLLED
    for (int n = 0; n < kSetsPerVariable; n++)
        I.strength[n] = I.deciding_rule[n] = L::Set(0);
    FUZZYFAN_UNROLLED
    for (int r = 0; r < kRuleCount; r++) {
        const FuzzyRule &rule = knowledge_base::RULES[r];
        const typename L::Wide a = Antecedent<L>(rule, I.temperature, I.humidity);
        typename L::Wide &strength = I.strength[rule.fan_speed_set];
        const typename L::Mask raises = L::Greater(a, strength);
        I.antecedent[r] = a;
        I.deciding_rule[rule.fan_speed_set] =
            L::Select(raises, L::Set(r + 1), I.deciding_rule[rule.fan_speed_set]);
        strength = L::Select(raises, a, strength);
    }
}

// GetMaximum(R, o, o) after DoInferEngine(strength, C, R) at one element of C. The merged value
// never falls below ZERO, which is neither negative nor NaN, so a zero grade of C, scaled to a
// zero or a NaN, leaves it as it is; a grade of one scales a float to itself.
template <class L>
inline typename L::Wide MergedScaled(float grade, typename L::Wide strength, typename L::Wide o)
{
    if (grade == 0)
        return o;
    const typename L::Wide scaled =
        grade == 1 ? strength : L::StoredAsFloat(L::Mul(L::Set(grade), strength));
    return L::Select(L::Greater(scaled, o), scaled, o);
}

// Each element of the aggregate: the scaled consequents merged over ZERO in the cycle's order.
template <class L> inline void Aggregate(LaneInference<L> &I)
{
    FUZZYFAN_UNROLLED
    for (int k = 0; k < kSetSize; k++) {
        typename L::Wide o = L::Set(knowledge_base::ZERO[k]);
        FUZZYFAN_UNROLLED
        for (int n = 0; n < kSetsPerVariable; n++)
            o = MergedScaled<L>(knowledge_base::FAN_SPEED_SETS[n][k], I.strength[n], o);
        I.O[k] = o;
    }
}

// DeFuzzyOutput's centroid: the running sums rounded as stored, segment by segment; a lane
// whose grades are all zero keeps its previous fan speed.
template <class L> inline void Centroid(LaneInference<L> &I, typename L::Wide previous)
{
    typename L::Wide yB_sum = L::Set(0), B_sum = L::Set(0);
    FUZZYFAN_UNROLLED
    for (int i = 0; i < kSetSize - 1; i++) {
        const double midpoint = CentroidMidpoint(knowledge_base::FS, i);
        const typename L::Wide mean_grade = L::Div(L::Add(I.O[i], I.O[i + 1]), L::Set(2.0));
        yB_sum = L::StoredAsFloat(L::Add(L::Mul(L::Set(midpoint), mean_grade), yB_sum));
        B_sum = L::StoredAsFloat(L::Add(mean_grade, B_sum));
    }
    I.FSo =
        L::Select(L::NotEqual(B_sum, L::Set(0)), L::StoredAsFloat(L::Div(yB_sum, B_sum)), previous);
}

// The whole inference for the lanes' inputs To and Ho.
template <class L>
[[gnu::always_inline]] inline void Infer(typename L::Wide To, typename L::Wide Ho,
                                         typename L::Wide previous, LaneInference<L> &I)
{
    I.humidity = Fuzzify<L>(HUMIDITY, Ho);
    I.temperature = Fuzzify<L>(TEMPERATURE, To);
    FireRules<L>(I);
    Aggregate<L>(I);
    Centroid<L>(I, previous);
}
