// The batch call's AVX2 path: sixteen controller cycles side by side, one per lane in two
// groups of eight, with the knowledge base folded in as constants. Every step works on both
// groups in turn, so that the long chains of dependent steps (the centroid's rounded sums
// most of all) of one group run while the other's wait. Each step gives the single cycle's
// bits:
// - a grade on a rising or falling segment is (xo - X[i]) / w or (X[i + 1] - xo) / w in float;
//   on the lane's own segment the difference is exact (Sterbenz), and the quotient lies far
//   enough from a rounding boundary that the cycle's double arithmetic rounds to the same float
//   (tests/engine/test_batch_cycle.cpp checks every float around the universes);
// - a product of two grades, and a grade scaled by a strength, is exact in double, so one
//   float multiply rounds it as the cycle does; the larger of two is MAXPS's own rule;
// - the centroid runs in double, step for step with the cycle's, rounding its sums to float.
// Only x86-64 builds it; the functions carry their instruction set, so no flag is needed.
#include "batch_cycle.h"

#if FUZZYFAN_HAS_AVX2_PATH

#include <immintrin.h>

#include "inference.h"
#include "knowledge_base.h"

#define FUZZYFAN_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline
#define FOR_EACH_REGISTER(g, registers) _Pragma("GCC unroll 8") for (int g = 0; g < registers; g++)

namespace
{

// The lanes: kLanes floats in kGroups registers, or as doubles in twice as many.
constexpr int kGroups = 2;
constexpr int kLanes = 8 * kGroups;
struct Floats {
    __m256 r[kGroups];
};
struct Doubles {
    __m256d r[2 * kGroups];
};

FUZZYFAN_AVX2 Floats Load(const float *p)
{
    Floats a;
    FOR_EACH_REGISTER(g, kGroups) a.r[g] = _mm256_loadu_ps(p + 8 * g);
    return a;
}

FUZZYFAN_AVX2 void Store(float *p, Floats a)
{
    FOR_EACH_REGISTER(g, kGroups) _mm256_storeu_ps(p + 8 * g, a.r[g]);
}

FUZZYFAN_AVX2 Floats Splat(float x)
{
    Floats a;
    FOR_EACH_REGISTER(g, kGroups) a.r[g] = _mm256_set1_ps(x);
    return a;
}

// All ones in the lanes where a and b compare so, zero elsewhere.
template <int predicate> FUZZYFAN_AVX2 Floats Compare(Floats a, float b)
{
    Floats m;
    FOR_EACH_REGISTER(g, kGroups) m.r[g] = _mm256_cmp_ps(a.r[g], _mm256_set1_ps(b), predicate);
    return m;
}

// b in the lanes of the mask, a elsewhere.
FUZZYFAN_AVX2 Floats Blend(Floats a, Floats b, Floats mask)
{
    FOR_EACH_REGISTER(g, kGroups) a.r[g] = _mm256_blendv_ps(a.r[g], b.r[g], mask.r[g]);
    return a;
}

FUZZYFAN_AVX2 Floats operator-(Floats a, Floats b)
{
    FOR_EACH_REGISTER(g, kGroups) a.r[g] = _mm256_sub_ps(a.r[g], b.r[g]);
    return a;
}

FUZZYFAN_AVX2 Floats operator*(Floats a, Floats b)
{
    FOR_EACH_REGISTER(g, kGroups) a.r[g] = _mm256_mul_ps(a.r[g], b.r[g]);
    return a;
}

FUZZYFAN_AVX2 Floats operator/(Floats a, Floats b)
{
    FOR_EACH_REGISTER(g, kGroups) a.r[g] = _mm256_div_ps(a.r[g], b.r[g]);
    return a;
}

// a where a > b, else b: MAXPS's rule, which is Larger's.
FUZZYFAN_AVX2 Floats LargerOf(Floats a, Floats b)
{
    FOR_EACH_REGISTER(g, kGroups) a.r[g] = _mm256_max_ps(a.r[g], b.r[g]);
    return a;
}

FUZZYFAN_AVX2 Doubles Widened(Floats a)
{
    Doubles d;
    FOR_EACH_REGISTER(g, kGroups)
    {
        d.r[2 * g] = _mm256_cvtps_pd(_mm256_castps256_ps128(a.r[g]));
        d.r[2 * g + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(a.r[g], 1));
    }
    return d;
}

FUZZYFAN_AVX2 Doubles operator+(Doubles a, Doubles b)
{
    FOR_EACH_REGISTER(g, 2 * kGroups) a.r[g] = _mm256_add_pd(a.r[g], b.r[g]);
    return a;
}

FUZZYFAN_AVX2 Doubles operator*(Doubles a, double b)
{
    FOR_EACH_REGISTER(g, 2 * kGroups) a.r[g] = _mm256_mul_pd(a.r[g], _mm256_set1_pd(b));
    return a;
}

// The doubles rounded to the floats the cycle stores them as, and widened again.
FUZZYFAN_AVX2 Doubles StoredAsFloat(Doubles a)
{
    FOR_EACH_REGISTER(g, 2 * kGroups) a.r[g] = _mm256_cvtps_pd(_mm256_cvtpd_ps(a.r[g]));
    return a;
}

// a / b rounded to float, or 0 where b is zero, as the portable path gives.
FUZZYFAN_AVX2 Floats Quotient(Doubles a, Doubles b)
{
    __m128 q[2 * kGroups];
    FOR_EACH_REGISTER(g, 2 * kGroups)
    {
        const __m256d some = _mm256_cmp_pd(b.r[g], _mm256_setzero_pd(), _CMP_NEQ_UQ);
        q[g] = _mm256_cvtpd_ps(_mm256_and_pd(_mm256_div_pd(a.r[g], b.r[g]), some));
    }
    Floats f;
    FOR_EACH_REGISTER(g, kGroups) f.r[g] = _mm256_set_m128(q[2 * g + 1], q[2 * g]);
    return f;
}

// How a set's grade is formed in one region of its universe. Regions: 0 left of X[0], 1..4
// the segments 0..3, 5 right of X[4] or NaN.
enum class Form { kConstant, kRising, kFalling, kOther };
struct RegionGrade {
    Form form;
    float value; // of a constant
};
constexpr int kRegions = kSetSize + 1;

constexpr RegionGrade GradeInRegion(const float *A, int region)
{
    if (region == 0)
        return {Form::kConstant, A[0]};
    if (region == kRegions - 1)
        return {Form::kConstant, A[kSetSize - 1]};
    const int i = region - 1;
    if (A[i] == A[i + 1])
        return {Form::kConstant, GradeOnFlatSegment(A[i])};
    if (A[i] == 0 && A[i + 1] == 1)
        return {Form::kRising, 0};
    if (A[i] == 1 && A[i + 1] == 0)
        return {Form::kFalling, 0};
    return {Form::kOther, 0};
}

constexpr bool SameGrade(RegionGrade a, RegionGrade b)
{
    return a.form == b.form && (a.form != Form::kConstant || a.value == b.value);
}

// Every segment of these sets is flat, or climbs from 0 to 1, or falls from 1 to 0.
constexpr bool GradesAreZeroOneSteps(const inference::InputVariable &v)
{
    for (int n = 0; n < kSetsPerVariable; n++)
        for (int region = 0; region < kRegions; region++)
            if (GradeInRegion(v.sets[n], region).form == Form::kOther)
                return false;
    return true;
}
static_assert(GradesAreZeroOneSteps(inference::TEMPERATURE) &&
                  GradesAreZeroOneSteps(inference::HUMIDITY),
              "the AVX2 path forms only flat, rising and falling segments");

template <int variable> constexpr const inference::InputVariable &Variable()
{
    return variable == 0 ? inference::TEMPERATURE : inference::HUMIDITY;
}

struct Grades {
    Floats of_set[kSetsPerVariable];
};

// A per-lane value: its value in region 1, changed to its value in each other region, in
// the order 0, 2, 3, 4, 5, where that differs from the region before; masks[region] marks the
// lanes in that region or a later one (region 0: the lanes in it).
template <int region, class ValueOf>
FUZZYFAN_AVX2 Floats ByRegion(const ValueOf &value_of, const Floats *masks, Floats v)
{
    if constexpr (region == kRegions) {
        return v;
    } else {
        if constexpr (region != 1 && !ValueOf::SameAsBefore(region))
            v = Blend(v, value_of.Lanes(region), masks[region]);
        return ByRegion<region + 1>(value_of, masks, v);
    }
}

template <class ValueOf> FUZZYFAN_AVX2 Floats ByRegion(const ValueOf &value_of, const Floats *masks)
{
    return ByRegion<0>(value_of, masks, value_of.Lanes(1));
}

// A breakpoint of the lane's segment: X[i + end] on segment i, held past the universe's ends.
template <int variable, int end> struct SegmentEnd {
    static constexpr float At(int region)
    {
        const int i = region < 1 ? 0 : region > kSetSize - 1 ? kSetSize - 2 : region - 1;
        return Variable<variable>().X[i + end];
    }
    static constexpr bool SameAsBefore(int region)
    {
        return region == 0 ? At(0) == At(1) : At(region) == At(region - 1);
    }
    FUZZYFAN_AVX2 Floats Lanes(int region) const
    {
        return Splat(At(region));
    }
};

template <int variable, int n> struct SetGrade {
    Floats rising, falling;
    static constexpr RegionGrade At(int region)
    {
        return GradeInRegion(Variable<variable>().sets[n], region);
    }
    static constexpr bool SameAsBefore(int region)
    {
        return SameGrade(At(region), At(region == 0 ? 1 : region - 1));
    }
    FUZZYFAN_AVX2 Floats Lanes(int region) const
    {
        const RegionGrade g = At(region);
        return g.form == Form::kRising    ? rising
               : g.form == Form::kFalling ? falling
                                          : Splat(g.value);
    }
};

// The grades of the inputs, each lane's region found by compares (NaN fails every ordered
// compare and lands right of the universe, as in GetMembership) and its value by blends.
template <int variable> FUZZYFAN_AVX2 Grades Fuzzify(Floats xo)
{
    constexpr const float *X = Variable<variable>().X;
    const Floats masks[kRegions] = {
        Compare<_CMP_LT_OQ>(xo, X[0]), // X[0] > xo
        Splat(0),                      // the starting region
        Compare<_CMP_NLT_UQ>(xo, X[1]),
        Compare<_CMP_NLT_UQ>(xo, X[2]),
        Compare<_CMP_NLT_UQ>(xo, X[3]),
        Compare<_CMP_NLE_UQ>(xo, X[4]), // !(xo <= X[4])
    };
    // Region 0 lies below region 1 and excludes it, so starting in region 1 and blending in
    // region 0 before the later ones gives every lane its own region.
    const Floats left = ByRegion(SegmentEnd<variable, 0>(), masks);
    const Floats right = ByRegion(SegmentEnd<variable, 1>(), masks);
    const Floats w = right - left;
    const Floats rising = (xo - left) / w;
    const Floats falling = (right - xo) / w;
    const SetGrade<variable, 0> g0{rising, falling};
    const SetGrade<variable, 1> g1{rising, falling};
    const SetGrade<variable, 2> g2{rising, falling};
    return {{ByRegion(g0, masks), ByRegion(g1, masks), ByRegion(g2, masks)}};
}

// Rule r's antecedent in each lane: the one grade it reads, or the product of its two.
template <int r> FUZZYFAN_AVX2 Floats Antecedent(const Grades &t, const Grades &h)
{
    constexpr FuzzyRule rule = knowledge_base::RULES[r];
    if constexpr (rule.temperature_set == kNoSet)
        return h.of_set[rule.humidity_set];
    else if constexpr (rule.humidity_set == kNoSet)
        return t.of_set[rule.temperature_set];
    else
        return t.of_set[rule.temperature_set] * h.of_set[rule.humidity_set];
}

// The rule table fired in order from strengths 0; MAXPS keeps its second operand unless the
// first is strictly greater, as the cycle does.
template <int... r>
FUZZYFAN_AVX2 void FireRules(const Grades &t, const Grades &h, Floats *strength,
                             std::integer_sequence<int, r...>)
{
    for (int n = 0; n < kSetsPerVariable; n++)
        strength[n] = Splat(0);
    ((strength[knowledge_base::RULES[r].fan_speed_set] =
          LargerOf(Antecedent<r>(t, h), strength[knowledge_base::RULES[r].fan_speed_set])),
     ...);
}

// MergedScaled of the cycle, lane by lane: a zero grade leaves the merged value alone.
template <int n, int k> FUZZYFAN_AVX2 Floats MergedScaled(const Floats *strength, Floats o)
{
    constexpr float grade = knowledge_base::FAN_SPEED_SETS[n][k];
    if constexpr (grade == 0)
        return o;
    else if constexpr (grade == 1)
        return LargerOf(strength[n], o);
    else
        return LargerOf(Splat(grade) * strength[n], o);
}

template <int k> FUZZYFAN_AVX2 Floats Aggregated(const Floats *strength)
{
    static_assert(kSetsPerVariable == 3, "the three scaled consequents are merged below");
    const Floats o = MergedScaled<0, k>(strength, Splat(knowledge_base::ZERO[k]));
    return MergedScaled<2, k>(strength, MergedScaled<1, k>(strength, o));
}

struct CentroidSums {
    Doubles yB_sum, B_sum;
};

// Where elements i and i + 1 of every fan-speed set and of ZERO are equal, so are those of
// the aggregate, and their mean is the element itself: (b + b) / 2 is exact in double.
constexpr bool EqualNeighbours(int i)
{
    for (const float *A : knowledge_base::FAN_SPEED_SETS)
        if (A[i] != A[i + 1])
            return false;
    return knowledge_base::ZERO[i] == knowledge_base::ZERO[i + 1];
}

// AddCentroidSegment for the lanes' aggregates, widened to double. Halving is exact, so
// multiplying by 0.5 gives the cycle's division by 2.0.
template <int i> FUZZYFAN_AVX2 CentroidSums AddCentroidSegment(CentroidSums sums, const Doubles *B)
{
    constexpr const float *Y = knowledge_base::FS;
    constexpr double midpoint = (double(Y[i]) + double(Y[i + 1])) / 2.0;
    Doubles mean_grade = B[i];
    if constexpr (!EqualNeighbours(i))
        mean_grade = (B[i] + B[i + 1]) * 0.5;
    return {StoredAsFloat(mean_grade * midpoint + sums.yB_sum),
            StoredAsFloat(mean_grade + sums.B_sum)};
}

template <int... i>
FUZZYFAN_AVX2 Floats Centroid(const Doubles *B, std::integer_sequence<int, i...>)
{
    Doubles zero;
    FOR_EACH_REGISTER(g, 2 * kGroups) zero.r[g] = _mm256_setzero_pd();
    CentroidSums sums = {zero, zero};
    ((sums = AddCentroidSegment<i>(sums, B)), ...);
    return Quotient(sums.yB_sum, sums.B_sum);
}

template <int... k>
FUZZYFAN_AVX2 Floats FanSpeedOfStrengths(const Floats *strength, std::integer_sequence<int, k...>)
{
    const Doubles aggregate[kSetSize] = {Widened(Aggregated<k>(strength))...};
    return Centroid(aggregate, std::make_integer_sequence<int, kSetSize - 1>());
}

FUZZYFAN_AVX2 Floats FanSpeeds(Floats To, Floats Ho)
{
    const Grades h = Fuzzify<1>(Ho);
    const Grades t = Fuzzify<0>(To);
    Floats strength[kSetsPerVariable];
    FireRules(t, h, strength, std::make_integer_sequence<int, kRuleCount>());
    return FanSpeedOfStrengths(strength, std::make_integer_sequence<int, kSetSize>());
}

} // namespace

bool BatchHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

[[gnu::target("avx2")]] void ComputeFanSpeedsAvx2(const float *To, const float *Ho, float *FSo,
                                                  int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        Store(FSo + i, FanSpeeds(Load(To + i), Load(Ho + i)));
    if (i < count) {
        float t[kLanes] = {}, h[kLanes] = {}, f[kLanes];
        for (int lane = 0; lane < count - i; lane++)
            t[lane] = To[i + lane], h[lane] = Ho[i + lane];
        Store(f, FanSpeeds(Load(t), Load(h)));
        for (int lane = 0; lane < count - i; lane++)
            FSo[i + lane] = f[lane];
    }
}

[[gnu::target("avx2")]] void GradesAvx2(BatchInput input, const float xo[8],
                                        float grades[kSetsPerVariable][8])
{
    float x[kLanes];
    for (int lane = 0; lane < kLanes; lane++)
        x[lane] = xo[lane % 8];
    const Grades g = input == BatchInput::kTemperature ? Fuzzify<0>(Load(x)) : Fuzzify<1>(Load(x));
    for (int n = 0; n < kSetsPerVariable; n++) {
        float all[kLanes];
        Store(all, g.of_set[n]);
        for (int lane = 0; lane < 8; lane++)
            grades[n][lane] = all[lane];
    }
}

#endif
