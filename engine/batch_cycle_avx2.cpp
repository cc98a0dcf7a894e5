// The batch call's AVX2 path: eight controller cycles side by side, one per lane, with the
// knowledge base folded in as constants. Each step gives the single cycle's bits:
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

namespace
{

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

struct Lanes {
    __m256 of_set[kSetsPerVariable];
};

// A per-lane value: its value in region 1, changed to its value in each other region, in
// the order 0, 2, 3, 4, 5, where that differs from the region before; masks[region] marks the
// lanes in that region or a later one (region 0: the lanes in it).
template <int region, class ValueOf>
FUZZYFAN_AVX2 __m256 ByRegion(const ValueOf &value_of, const __m256 *masks, __m256 v)
{
    if constexpr (region == kRegions) {
        return v;
    } else {
        if constexpr (region != 1 && !ValueOf::SameAsBefore(region))
            v = _mm256_blendv_ps(v, value_of.Lanes(region), masks[region]);
        return ByRegion<region + 1>(value_of, masks, v);
    }
}

template <class ValueOf> FUZZYFAN_AVX2 __m256 ByRegion(const ValueOf &value_of, const __m256 *masks)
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
    FUZZYFAN_AVX2 __m256 Lanes(int region) const
    {
        return _mm256_set1_ps(At(region));
    }
};

template <int variable, int n> struct SetGrade {
    __m256 rising, falling;
    static constexpr RegionGrade At(int region)
    {
        return GradeInRegion(Variable<variable>().sets[n], region);
    }
    static constexpr bool SameAsBefore(int region)
    {
        return SameGrade(At(region), At(region == 0 ? 1 : region - 1));
    }
    FUZZYFAN_AVX2 __m256 Lanes(int region) const
    {
        const RegionGrade g = At(region);
        return g.form == Form::kRising    ? rising
               : g.form == Form::kFalling ? falling
                                          : _mm256_set1_ps(g.value);
    }
};

// The grades of eight inputs, each lane's region found by compares (NaN fails every ordered
// compare and lands right of the universe, as in GetMembership) and its value by blends.
template <int variable> FUZZYFAN_AVX2 Lanes Fuzzify(__m256 xo)
{
    constexpr const float *X = Variable<variable>().X;
    const __m256 masks[kRegions] = {
        _mm256_cmp_ps(xo, _mm256_set1_ps(X[0]), _CMP_LT_OQ), // X[0] > xo
        _mm256_setzero_ps(),                                 // the starting region
        _mm256_cmp_ps(xo, _mm256_set1_ps(X[1]), _CMP_NLT_UQ),
        _mm256_cmp_ps(xo, _mm256_set1_ps(X[2]), _CMP_NLT_UQ),
        _mm256_cmp_ps(xo, _mm256_set1_ps(X[3]), _CMP_NLT_UQ),
        _mm256_cmp_ps(xo, _mm256_set1_ps(X[4]), _CMP_NLE_UQ), // !(xo <= X[4])
    };
    // Region 0 lies below region 1 and excludes it, so starting in region 1 and blending in
    // region 0 before the later ones gives every lane its own region.
    const __m256 left = ByRegion(SegmentEnd<variable, 0>(), masks);
    const __m256 right = ByRegion(SegmentEnd<variable, 1>(), masks);
    const __m256 w = _mm256_sub_ps(right, left);
    const __m256 rising = _mm256_div_ps(_mm256_sub_ps(xo, left), w);
    const __m256 falling = _mm256_div_ps(_mm256_sub_ps(right, xo), w);
    const SetGrade<variable, 0> g0{rising, falling};
    const SetGrade<variable, 1> g1{rising, falling};
    const SetGrade<variable, 2> g2{rising, falling};
    return {{ByRegion(g0, masks), ByRegion(g1, masks), ByRegion(g2, masks)}};
}

// Rule r's antecedent in each lane: the one grade it reads, or the product of its two.
template <int r> FUZZYFAN_AVX2 __m256 Antecedent(const Lanes &t, const Lanes &h)
{
    constexpr FuzzyRule rule = knowledge_base::RULES[r];
    if constexpr (rule.temperature_set == kNoSet)
        return h.of_set[rule.humidity_set];
    else if constexpr (rule.humidity_set == kNoSet)
        return t.of_set[rule.temperature_set];
    else
        return _mm256_mul_ps(t.of_set[rule.temperature_set], h.of_set[rule.humidity_set]);
}

// The rule table fired in order from strengths 0; MAXPS keeps its second operand unless the
// first is strictly greater, as the cycle does.
template <int... r>
FUZZYFAN_AVX2 void FireRules(const Lanes &t, const Lanes &h, __m256 *strength,
                             std::integer_sequence<int, r...>)
{
    for (int n = 0; n < kSetsPerVariable; n++)
        strength[n] = _mm256_setzero_ps();
    ((strength[knowledge_base::RULES[r].fan_speed_set] =
          _mm256_max_ps(Antecedent<r>(t, h), strength[knowledge_base::RULES[r].fan_speed_set])),
     ...);
}

// MergedScaled of the cycle, lane by lane: a zero grade leaves the merged value alone.
template <int n, int k> FUZZYFAN_AVX2 __m256 MergedScaled(const __m256 *strength, __m256 o)
{
    constexpr float grade = knowledge_base::FAN_SPEED_SETS[n][k];
    if constexpr (grade == 0)
        return o;
    else if constexpr (grade == 1)
        return _mm256_max_ps(strength[n], o);
    else
        return _mm256_max_ps(_mm256_mul_ps(_mm256_set1_ps(grade), strength[n]), o);
}

template <int k> FUZZYFAN_AVX2 __m256 Aggregated(const __m256 *strength)
{
    static_assert(kSetsPerVariable == 3, "the three scaled consequents are merged below");
    const __m256 o = MergedScaled<0, k>(strength, _mm256_set1_ps(knowledge_base::ZERO[k]));
    return MergedScaled<2, k>(strength, MergedScaled<1, k>(strength, o));
}

// A double that the cycle stores as a float, rounded so and widened again.
FUZZYFAN_AVX2 __m256d StoredAsFloat(__m256d wide)
{
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(wide));
}

struct CentroidLanes {
    __m256d yB_sum, B_sum;
};

// AddCentroidSegment for four lanes' aggregates (B[k] widened to double). Halving is exact,
// so multiplying by 0.5 gives the cycle's division by 2.0.
template <int i>
FUZZYFAN_AVX2 CentroidLanes AddCentroidSegment(CentroidLanes sums, const __m256d *B)
{
    constexpr const float *Y = knowledge_base::FS;
    const __m256d midpoint = _mm256_set1_pd((double(Y[i]) + double(Y[i + 1])) / 2.0);
    const __m256d mean_grade = _mm256_mul_pd(_mm256_add_pd(B[i], B[i + 1]), _mm256_set1_pd(0.5));
    return {StoredAsFloat(_mm256_add_pd(_mm256_mul_pd(midpoint, mean_grade), sums.yB_sum)),
            StoredAsFloat(_mm256_add_pd(mean_grade, sums.B_sum))};
}

// The centroid of four lanes' aggregates; a lane whose grades sum to zero gives 0, as the
// portable path does.
template <int... i>
FUZZYFAN_AVX2 __m128 Centroid(const __m256d *B, std::integer_sequence<int, i...>)
{
    CentroidLanes sums = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    ((sums = AddCentroidSegment<i>(sums, B)), ...);
    const __m256d yB_sum = sums.yB_sum, B_sum = sums.B_sum;
    const __m256d some = _mm256_cmp_pd(B_sum, _mm256_setzero_pd(), _CMP_NEQ_UQ);
    return _mm256_cvtpd_ps(_mm256_and_pd(_mm256_div_pd(yB_sum, B_sum), some));
}

FUZZYFAN_AVX2 __m256 FanSpeeds(__m256 To, __m256 Ho)
{
    const Lanes h = Fuzzify<1>(Ho);
    const Lanes t = Fuzzify<0>(To);
    __m256 strength[kSetsPerVariable];
    FireRules(t, h, strength, std::make_integer_sequence<int, kRuleCount>());
    const __m256 aggregate[kSetSize] = {Aggregated<0>(strength), Aggregated<1>(strength),
                                        Aggregated<2>(strength), Aggregated<3>(strength),
                                        Aggregated<4>(strength)};
    __m256d low[kSetSize], high[kSetSize];
    for (int k = 0; k < kSetSize; k++) {
        low[k] = _mm256_cvtps_pd(_mm256_castps256_ps128(aggregate[k]));
        high[k] = _mm256_cvtps_pd(_mm256_extractf128_ps(aggregate[k], 1));
    }
    constexpr auto segments = std::make_integer_sequence<int, kSetSize - 1>();
    return _mm256_set_m128(Centroid(high, segments), Centroid(low, segments));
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
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(FSo + i, FanSpeeds(_mm256_loadu_ps(To + i), _mm256_loadu_ps(Ho + i)));
    if (i < count) {
        float t[8] = {}, h[8] = {}, f[8];
        for (int lane = 0; lane < count - i; lane++)
            t[lane] = To[i + lane], h[lane] = Ho[i + lane];
        _mm256_storeu_ps(f, FanSpeeds(_mm256_loadu_ps(t), _mm256_loadu_ps(h)));
        for (int lane = 0; lane < count - i; lane++)
            FSo[i + lane] = f[lane];
    }
}

[[gnu::target("avx2")]] void GradesAvx2(BatchInput input, const float xo[8],
                                        float grades[kSetsPerVariable][8])
{
    const __m256 x = _mm256_loadu_ps(xo);
    const Lanes g = input == BatchInput::kTemperature ? Fuzzify<0>(x) : Fuzzify<1>(x);
    for (int n = 0; n < kSetsPerVariable; n++)
        _mm256_storeu_ps(grades[n], g.of_set[n]);
}

#endif
