// The controller's inference from two inputs to a fan speed, written once over lanes: a lane
// type L holds one or many independent cycles. One lane (one_lane.h) is the single cycle and
// the explanation; many lanes (batch_cycle_lanes.cpp) are the batch call. Every value the cycle
// stores as a float is a Narrow, every intermediate a Wide (a double), and a Wide becomes a
// Narrow only by L::Narrowed, where the cycle rounds. This file has no include guard: its
// includer opens a namespace around it, once per instruction set the lanes are compiled for,
// and has included knowledge_base.h and set_arithmetic.h and named the input variables before.
//
// L provides the types Narrow, Wide and Mask (a truth in each lane); Narrowed and Widened;
// SetWide and Add, Sub, Mul, Div on Wides; SetNarrow, MulNarrow (the product of two floats, as
// the double product rounded to float), AddNarrow, SubNarrow, DivNarrow, Less, LessOrEqual,
// Greater, NotEqual, Select(mask, yes, no), Larger(a, b) (a where a > b, else b: Select(Greater(a,
// b), a, b)), ZeroUnless(mask, n) and Either(a, b) (the bits of both, for values of which one is
// zero) on Narrows; AndNot(a, b) (b and not a) and Not on Masks; and kBranches: whether the
// fuzzification computes only the region an input lies in (a branch, where branches are cheap) or
// every region, merged by masks (no branch on an input).

// The loops below run over the knowledge base and are unrolled, so that its values fold into
// constants and every test on them disappears.
#define FUZZYFAN_UNROLLED _Pragma("GCC unroll 16")

// The grades of an input in the variable's sets.
template <class L> struct LaneGrades {
    typename L::Narrow of_set[kSetsPerVariable];
};

// The regions of a universe: 0 left of X[0], 1 + i segment i, kRegions - 1 right of X[4] or NaN.
constexpr int kRegions = kSetSize + 1;

// Whether set n's grade is a constant in region r: at the ends, and on a flat segment, where
// the offset is finite and not -0, so the grade is the left grade plus zero.
inline bool GradeIsConstant(const InputVariable &v, int n, int r)
{
    return r == 0 || r == kRegions - 1 || v.slopes[n].of_segment[r - 1] == 0;
}

inline float ConstantGrade(const InputVariable &v, int n, int r)
{
    return r == 0              ? v.sets[n][0]
           : r == kRegions - 1 ? v.sets[n][kSetSize - 1]
                               : GradeOnFlatSegment(v.sets[n][r - 1]);
}

// Whether set n climbs from 0 to 1 or falls from 1 to 0 on segment i, whose ends are positive,
// the right one at most twice the left: there, for an input on the segment, xo - X[i] and
// X[i + 1] - xo are exact in float (Sterbenz), and their quotient by the width lies far enough
// from a rounding boundary that the double arithmetic rounds to the same float
// (BatchCycleLanesTest checks every float in and around the universes).
inline bool StepSegment(const InputVariable &v, int n, int i)
{
    const float *A = v.sets[n], *X = v.X;
    return ((A[i] == 0 && A[i + 1] == 1) || (A[i] == 1 && A[i + 1] == 0)) && X[i] > 0 &&
           X[i + 1] <= 2 * X[i] && double(X[i + 1]) - double(X[i]) == double(X[i + 1] - X[i]);
}

// On a step segment i that climbs, the grade is (xo - X[i]) / width, and on one that falls,
// (X[i + 1] - xo) / width.
inline float StepWidth(const InputVariable &v, int i)
{
    return v.X[i + 1] - v.X[i];
}

template <class L>
[[gnu::always_inline]] inline typename L::Narrow StepNumerator(const InputVariable &v, int n, int i,
                                                               typename L::Narrow xo)
{
    return v.sets[n][i] == 0 ? L::SubNarrow(xo, L::SetNarrow(v.X[i]))
                             : L::SubNarrow(L::SetNarrow(v.X[i + 1]), xo);
}

// GetMembership's grade of set n in region r: a constant, or on a sloped segment i the left
// grade plus slope times the offset from X[i], rounded as stored; on a step segment, without
// branches, the same float from float arithmetic.
template <class L>
[[gnu::always_inline]] inline typename L::Narrow GradeInRegion(const InputVariable &v, int n, int r,
                                                               typename L::Narrow xo)
{
    if (GradeIsConstant(v, n, r))
        return L::SetNarrow(ConstantGrade(v, n, r));
    const int i = r - 1;
    if (!L::kBranches && StepSegment(v, n, i))
        return L::DivNarrow(StepNumerator<L>(v, n, i, xo), L::SetNarrow(StepWidth(v, i)));
    const typename L::Wide offset = L::Sub(L::Widened(xo), L::SetWide(v.X[i]));
    return L::Narrowed(
        L::Add(L::SetWide(v.sets[n][i]), L::Mul(L::SetWide(v.slopes[n].of_segment[i]), offset)));
}

template <class L>
[[gnu::always_inline]] inline LaneGrades<L> GradesInRegion(const InputVariable &v, int r,
                                                           typename L::Narrow xo)
{
    LaneGrades<L> g;
    FUZZYFAN_UNROLLED
    for (int n = 0; n < kSetsPerVariable; n++)
        g.of_set[n] = GradeInRegion<L>(v, n, r, xo);
    return g;
}

// GetMembership of xo in each of the variable's sets, with xo's region found once: the last
// segment that contains xo is the last one that starts at or below it, since the universe
// increases, and NaN fails every comparison and lands right of the universe. With branches, the
// comparisons lead to the one region whose grades are computed. Without, every region's grades
// are computed, each masked by whether xo lies in that region, and the masked grades merged by
// their bits; a grade of constant zero costs nothing.
template <class L>
[[gnu::always_inline]] inline LaneGrades<L> Fuzzify(const InputVariable &v, typename L::Narrow xo)
{
    static_assert(kSetSize == 5, "the regions of a universe of five breakpoints are below");
    using Mask = typename L::Mask;
    const float *X = v.X;
    if constexpr (L::kBranches) {
        const int r = L::Less(xo, L::SetNarrow(X[1]))   ? (L::Less(xo, L::SetNarrow(X[0])) ? 0 : 1)
                      : L::Less(xo, L::SetNarrow(X[2])) ? 2
                      : L::Less(xo, L::SetNarrow(X[3])) ? 3
                      : L::LessOrEqual(xo, L::SetNarrow(X[4])) ? 4
                                                               : kRegions - 1;
        switch (r) {
        case 0:
            return GradesInRegion<L>(v, 0, xo);
        case 1:
            return GradesInRegion<L>(v, 1, xo);
        case 2:
            return GradesInRegion<L>(v, 2, xo);
        case 3:
            return GradesInRegion<L>(v, 3, xo);
        case 4:
            return GradesInRegion<L>(v, 4, xo);
        default:
            return GradesInRegion<L>(v, kRegions - 1, xo);
        }
    } else {
        const Mask below[kSetSize - 1] = {
            L::Less(xo, L::SetNarrow(X[0])), L::Less(xo, L::SetNarrow(X[1])),
            L::Less(xo, L::SetNarrow(X[2])), L::Less(xo, L::SetNarrow(X[3]))};
        const Mask within = L::LessOrEqual(xo, L::SetNarrow(X[kSetSize - 1]));
        const Mask in_region[kRegions] = {below[0],
                                          L::AndNot(below[0], below[1]),
                                          L::AndNot(below[1], below[2]),
                                          L::AndNot(below[2], below[3]),
                                          L::AndNot(below[3], within),
                                          L::Not(within)};
        LaneGrades<L> g;
        FUZZYFAN_UNROLLED
        for (int n = 0; n < kSetsPerVariable; n++) {
            g.of_set[n] = L::SetNarrow(0);
            bool first = true;
            // The step segments of the set's first step width share one division, of the
            // numerator of the segment each lane lies in.
            int steps = 0;
            float width = 0;
            typename L::Narrow numerator = L::SetNarrow(0);
            Mask on_step = in_region[0];
            FUZZYFAN_UNROLLED
            for (int r = 1; r < kRegions - 1; r++) {
                if (GradeIsConstant(v, n, r) || !StepSegment(v, n, r - 1) ||
                    (steps > 0 && StepWidth(v, r - 1) != width))
                    continue;
                const typename L::Narrow this_numerator = StepNumerator<L>(v, n, r - 1, xo);
                numerator = steps == 0 ? this_numerator
                                       : L::Select(in_region[r], this_numerator, numerator);
                on_step = steps == 0 ? in_region[r] : L::Or(on_step, in_region[r]);
                width = StepWidth(v, r - 1);
                steps++;
            }
            if (steps > 0) {
                g.of_set[n] = L::ZeroUnless(on_step, L::DivNarrow(numerator, L::SetNarrow(width)));
                first = false;
            }
            FUZZYFAN_UNROLLED
            for (int r = 0; r < kRegions; r++) {
                if ((GradeIsConstant(v, n, r) && ConstantGrade(v, n, r) == 0) ||
                    (!GradeIsConstant(v, n, r) && StepSegment(v, n, r - 1) &&
                     StepWidth(v, r - 1) == width))
                    continue;
                const typename L::Narrow term =
                    L::ZeroUnless(in_region[r], GradeInRegion<L>(v, n, r, xo));
                g.of_set[n] = first ? term : L::Either(g.of_set[n], term);
                first = false;
            }
        }
        return g;
    }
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

// A rule's antecedent: the product of its two grades, or the one grade it reads. The cycle
// rounds the product, exact in double, once to float, which is what a float multiply gives.
template <class L>
[[gnu::always_inline]] inline typename L::Narrow
Antecedent(const FuzzyRule &rule, const LaneGrades<L> &t, const LaneGrades<L> &h)
{
    if (rule.temperature_set == kNoSet)
        return h.of_set[rule.humidity_set];
    if (rule.humidity_set == kNoSet)
        return t.of_set[rule.temperature_set];
    return L::MulNarrow(t.of_set[rule.temperature_set], h.of_set[rule.humidity_set]);
}

// The rule table fired in order from strengths 0: a rule raises its consequent's strength only
// where its antecedent is strictly greater. Rounding is monotonic, so comparing the rounded
// antecedent gives what the wide comparison gives.
template <class L> [[gnu::always_inline]] inline void FireRules(LaneInference<L> &I)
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
        strength = L::Larger(a, strength);
    }
}

// GetMaximum(R, o, o) after DoInferEngine(strength, C, R) at one element of C. The merged value
// never falls below ZERO, which is neither negative nor NaN, so a zero grade of C, scaled to a
// zero or a NaN, leaves it as it is; a grade of one scales a float to itself, and any other
// grade by a float multiply, as for an antecedent.
template <class L>
[[gnu::always_inline]] inline typename L::Narrow
MergedScaled(float grade, typename L::Narrow strength, typename L::Narrow o)
{
    if (grade == 0)
        return o;
    const typename L::Narrow scaled =
        grade == 1 ? strength : L::MulNarrow(L::SetNarrow(grade), strength);
    return L::Larger(scaled, o);
}

// Each element of the aggregate: the scaled consequents merged over ZERO in the cycle's order.
template <class L> [[gnu::always_inline]] inline void Aggregate(LaneInference<L> &I)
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

// Where elements i and i + 1 of every fan-speed set and of ZERO are equal, so are those of the
// aggregate, and their mean is the element itself: (b + b) / 2 is exact in double. The lanes
// without branches take the shortcut; with doubles in software, the compiler would then call
// the float addition too, one routine more in a small flash.
inline bool EqualNeighbours(int i)
{
    FUZZYFAN_UNROLLED
    for (const float *A : knowledge_base::FAN_SPEED_SETS)
        if (A[i] != A[i + 1])
            return false;
    return knowledge_base::ZERO[i] == knowledge_base::ZERO[i + 1];
}

// The centroid of the aggregate B over the universe Y, as DeFuzzyOutput defines it: the running
// sums rounded as stored, segment by segment, and their quotient, which for two floats is the
// same float in float division as in double (a double has more than twice a float's digits);
// and whether any grade is not zero (where none is, there is no centroid). With
// equal_neighbours the aggregate is the knowledge base's, whose grades are neither -0 nor NaN
// (each is ZERO's +0 or a larger value), and the lanes without branches take shortcuts that
// give the same bits: where neighbours are equal, the mean is the float B[i], so the sum of
// grades is a float addition; the first sums add nothing to zero, and the first weighted
// sum is a float product where the midpoint is a positive float.
template <class L> struct LaneCentroid {
    typename L::Narrow quotient;
    typename L::Mask some_grade;
};

template <class L, bool equal_neighbours>
[[gnu::always_inline]] inline LaneCentroid<L> CentroidOf(const float *Y,
                                                         const typename L::Narrow *B)
{
    constexpr bool shortcuts = equal_neighbours && !L::kBranches;
    typename L::Narrow yB_sum = L::SetNarrow(0), B_sum = L::SetNarrow(0);
    FUZZYFAN_UNROLLED
    for (int i = 0; i < kSetSize - 1; i++) {
        const double midpoint = CentroidMidpoint(Y, i);
        const bool first = shortcuts && i == 0;
        const bool equal = shortcuts && EqualNeighbours(i);
        const typename L::Wide mean_grade =
            equal ? L::Widened(B[i])
                  : L::Mul(L::Add(L::Widened(B[i]), L::Widened(B[i + 1])), L::SetWide(0.5));
        if (first && equal && midpoint > 0 && double(float(midpoint)) == midpoint)
            yB_sum = L::MulNarrow(L::SetNarrow(float(midpoint)), B[i]);
        else if (first && midpoint > 0)
            yB_sum = L::Narrowed(L::Mul(L::SetWide(midpoint), mean_grade));
        else
            yB_sum =
                L::Narrowed(L::Add(L::Mul(L::SetWide(midpoint), mean_grade), L::Widened(yB_sum)));
        if (first)
            B_sum = equal ? B[i] : L::Narrowed(mean_grade);
        else if (equal)
            B_sum = L::AddNarrow(B[i], B_sum);
        else
            B_sum = L::Narrowed(L::Add(mean_grade, L::Widened(B_sum)));
    }
    return {L::DivNarrow(yB_sum, B_sum), L::NotEqual(B_sum, L::SetNarrow(0))};
}

// The fan speed of the lanes' aggregates; a lane whose grades are all zero keeps its previous
// fan speed.
template <class L>
[[gnu::always_inline]] inline void Centroid(LaneInference<L> &I, typename L::Narrow previous)
{
    const LaneCentroid<L> c = CentroidOf<L, true>(knowledge_base::FS, I.O);
    I.FSo = L::Select(c.some_grade, c.quotient, previous);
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
