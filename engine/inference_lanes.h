// The controller's inference from two inputs to a fan speed, written once over lanes: a lane
// type L holds one or many independent cycles. One lane (one_lane.h) is the single cycle and
// the explanation; many lanes (batch_cycle_lanes.cpp) are the batch call. Every value the cycle
// stores as a float is a Narrow, every intermediate a Wide (a double), and a Wide becomes a
// Narrow only by L::Narrowed, where the cycle rounds. This file has no include guard: its
// includer opens a namespace around it, once per instruction set the lanes are compiled for,
// and has included knowledge_base.h and set_arithmetic.h and named the input variables before.
//
// L provides the types Narrow, Wide and Mask (a truth in each lane); Narrowed and Widened;
// SetWide and Add, Sub, Mul, Div on Wides; SetNarrow, Less, LessOrEqual, Greater, NotEqual and
// Select(mask, yes, no) on Narrows; and kBranches: whether a choice between two ways of
// computing a value runs only the chosen one (a branch, where branches are cheap) or both,
// followed by a select (no branch on an input).

// The loops below run over the knowledge base and are unrolled, so that its values fold into
// constants and every test on them disappears.
#define FUZZYFAN_UNROLLED _Pragma("GCC unroll 16")
// The steps are inlined into one another, lambdas too, so that the knowledge base folds in.
#define FUZZYFAN_INLINED __attribute__((always_inline))

// The grades of an input in the variable's sets.
template <class L> struct LaneGrades {
    typename L::Narrow of_set[kSetsPerVariable];
};

// yes() in the lanes of the mask, no() in the others.
template <class L, class Yes, class No>
[[gnu::always_inline]] inline LaneGrades<L> Choose(typename L::Mask m, Yes yes, No no)
{
    if constexpr (L::kBranches) {
        return m ? yes() : no();
    } else {
        const LaneGrades<L> y = yes(), n = no();
        LaneGrades<L> g;
        FUZZYFAN_UNROLLED
        for (int s = 0; s < kSetsPerVariable; s++)
            g.of_set[s] = L::Select(m, y.of_set[s], n.of_set[s]);
        return g;
    }
}

// GetMembership's grade of each set on segment i: the left grade plus slope times the offset
// from X[i], rounded as stored; on a flat segment the offset is finite and not -0, so the grade
// is the constant left grade plus zero.
template <class L>
[[gnu::always_inline]] inline LaneGrades<L> GradesInSegment(const InputVariable &v, int i,
                                                            typename L::Narrow xo)
{
    const typename L::Wide offset = L::Sub(L::Widened(xo), L::SetWide(v.X[i]));
    LaneGrades<L> g;
    FUZZYFAN_UNROLLED
    for (int n = 0; n < kSetsPerVariable; n++) {
        const float left_grade = v.sets[n][i];
        const double slope = v.slopes[n].of_segment[i];
        g.of_set[n] =
            slope == 0
                ? L::SetNarrow(GradeOnFlatSegment(left_grade))
                : L::Narrowed(L::Add(L::SetWide(left_grade), L::Mul(L::SetWide(slope), offset)));
    }
    return g;
}

// The grades at one end of the universe: A[0] left of it, A[4] right of it or for NaN.
template <class L> inline LaneGrades<L> GradesAtEnd(const InputVariable &v, int end)
{
    LaneGrades<L> g;
    FUZZYFAN_UNROLLED
    for (int n = 0; n < kSetsPerVariable; n++)
        g.of_set[n] = L::SetNarrow(v.sets[n][end]);
    return g;
}

// GetMembership of xo in each of the variable's sets, with xo's segment found once: the last
// segment that contains xo is the last one that starts at or below it, since the universe
// increases, and NaN fails every comparison and lands right of the universe.
template <class L>
[[gnu::always_inline]] inline LaneGrades<L> Fuzzify(const InputVariable &v, typename L::Narrow xo)
{
    static_assert(kSetSize == 5, "the segments of a universe of five breakpoints are below");
    const float *X = v.X;
    const auto end = [&](int e) {
        return [&v, e]() FUZZYFAN_INLINED { return GradesAtEnd<L>(v, e); };
    };
    const auto segment = [&](int i) {
        return [&v, i, xo]() FUZZYFAN_INLINED { return GradesInSegment<L>(v, i, xo); };
    };
    const auto last = [&]() FUZZYFAN_INLINED {
        return Choose<L>(L::LessOrEqual(xo, L::SetNarrow(X[4])), segment(3), end(kSetSize - 1));
    };
    const auto from_third = [&]() FUZZYFAN_INLINED {
        return Choose<L>(L::Less(xo, L::SetNarrow(X[3])), segment(2), last);
    };
    const auto from_second = [&]() FUZZYFAN_INLINED {
        return Choose<L>(L::Less(xo, L::SetNarrow(X[2])), segment(1), from_third);
    };
    const auto first = [&]() FUZZYFAN_INLINED {
        return Choose<L>(L::Less(xo, L::SetNarrow(X[0])), end(0), segment(0));
    };
    return Choose<L>(L::Less(xo, L::SetNarrow(X[1])), first, from_second);
}

// What the inference computes for each lane; a caller that reads only the fan speed leaves the
// optimiser to drop the rest.
template <class L> struct LaneInference {
    LaneGrades<L> temperature, humidity;
    typename L::Narrow antecedent[kRuleCount];
    typename L::Narrow strength[kSetsPerVariable];      // of LOW, MED, HIGH
    typename L::Narrow deciding_rule[kSetsPerVariable]; // the rule number, 0 for none
    typename L::Narrow O[kSetSize];                     // the aggregate
    typename L::Narrow FSo;
};

// A rule's antecedent: the product of its two grades (exact in double, rounded once when
// stored), or the one grade it reads.
template <class L>
inline typename L::Narrow Antecedent(const FuzzyRule &rule, const LaneGrades<L> &t,
                                     const LaneGrades<L> &h)
{
    if (rule.temperature_set == kNoSet)
        return h.of_set[rule.humidity_set];
    if (rule.humidity_set == kNoSet)
        return t.of_set[rule.temperature_set];
    return L::Narrowed(L::Mul(L::Widened(t.of_set[rule.temperature_set]),
                              L::Widened(h.of_set[rule.humidity_set])));
}

// The rule table fired in order from strengths 0: a rule raises its consequent's strength only
// where its antecedent is strictly greater. Rounding is monotonic, so comparing the rounded
// antecedent gives what the wide comparison gives.
template <class L> inline void FireRules(LaneInference<L> &I)
{
    FUZZYFAN_UNROLLED
    for (int n = 0; n < kSetsPerVariable; n++)
        I.strength[n] = I.deciding_rule[n] = L::SetNarrow(0);
    FUZZYFAN_UNROLLED
    for (int r = 0; r < kRuleCount; r++) {
        const FuzzyRule &rule = knowledge_base::RULES[r];
        const typename L::Narrow a = Antecedent<L>(rule, I.temperature, I.humidity);
        typename L::Narrow &strength = I.strength[rule.fan_speed_set];
        const typename L::Mask raises = L::Greater(a, strength);
        I.antecedent[r] = a;
        I.deciding_rule[rule.fan_speed_set] =
            L::Select(raises, L::SetNarrow(float(r + 1)), I.deciding_rule[rule.fan_speed_set]);
        strength = L::Select(raises, a, strength);
    }
}

// GetMaximum(R, o, o) after DoInferEngine(strength, C, R) at one element of C. The merged value
// never falls below ZERO, which is neither negative nor NaN, so a zero grade of C, scaled to a
// zero or a NaN, leaves it as it is; a grade of one scales a float to itself.
template <class L>
inline typename L::Narrow MergedScaled(float grade, typename L::Narrow strength,
                                       typename L::Narrow o)
{
    if (grade == 0)
        return o;
    const typename L::Narrow scaled =
        grade == 1 ? strength : L::Narrowed(L::Mul(L::SetWide(grade), L::Widened(strength)));
    return L::Select(L::Greater(scaled, o), scaled, o);
}

// Each element of the aggregate: the scaled consequents merged over ZERO in the cycle's order.
template <class L> inline void Aggregate(LaneInference<L> &I)
{
    FUZZYFAN_UNROLLED
    for (int k = 0; k < kSetSize; k++) {
        typename L::Narrow o = L::SetNarrow(knowledge_base::ZERO[k]);
        FUZZYFAN_UNROLLED
        for (int n = 0; n < kSetsPerVariable; n++)
            o = MergedScaled<L>(knowledge_base::FAN_SPEED_SETS[n][k], I.strength[n], o);
        I.O[k] = o;
    }
}

// DeFuzzyOutput's centroid: the running sums rounded as stored, segment by segment; a lane
// whose grades are all zero keeps its previous fan speed.
template <class L> inline void Centroid(LaneInference<L> &I, typename L::Narrow previous)
{
    typename L::Narrow yB_sum = L::SetNarrow(0), B_sum = L::SetNarrow(0);
    FUZZYFAN_UNROLLED
    for (int i = 0; i < kSetSize - 1; i++) {
        const typename L::Wide mean_grade =
            L::Mul(L::Add(L::Widened(I.O[i]), L::Widened(I.O[i + 1])), L::SetWide(0.5));
        yB_sum = L::Narrowed(
            L::Add(L::Mul(L::SetWide(CentroidMidpoint(knowledge_base::FS, i)), mean_grade),
                   L::Widened(yB_sum)));
        B_sum = L::Narrowed(L::Add(mean_grade, L::Widened(B_sum)));
    }
    const typename L::Narrow quotient = L::Narrowed(L::Div(L::Widened(yB_sum), L::Widened(B_sum)));
    I.FSo = L::Select(L::NotEqual(B_sum, L::SetNarrow(0)), quotient, previous);
}

// The whole inference for the lanes' inputs To and Ho.
template <class L>
[[gnu::always_inline]] inline void Infer(typename L::Narrow To, typename L::Narrow Ho,
                                         typename L::Narrow previous, LaneInference<L> &I)
{
    I.humidity = Fuzzify<L>(HUMIDITY, Ho);
    I.temperature = Fuzzify<L>(TEMPERATURE, To);
    FireRules<L>(I);
    Aggregate<L>(I);
    Centroid<L>(I, previous);
}
