// The batch call's lanes path: inference_lanes.h compiled with Highway's vectors for every
// instruction set of the build, and the one the machine runs chosen at the first call. A vector
// of floats holds as many cycles as it has lanes, its doubles two vectors, and each lane
// computes the single cycle's doubles and rounds them to float where the cycle stores a float,
// so every lane width gives the cycle's bits.
#include "batch_cycle.h"

#if FUZZYFAN_HAS_LANES_PATH

// A build without libhwy has its own instruction set only, and asks the machine nothing at run
// time, so no function carries an instruction set of its own.
#ifndef FUZZYFAN_HIGHWAY_DISPATCH
#define HWY_COMPILE_ONLY_STATIC 1
#define TOOLCHAIN_MISS_SYS_AUXV_H 1
#endif
// Vectors whose size is known only at run time cannot be held in the inference's arrays.
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batch_cycle_lanes.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "inference.h"
#include "knowledge_base.h"

HWY_BEFORE_NAMESPACE();
namespace batch_lanes
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Highway's fallback of one lane has no halves of a vector, and the inference in one lane is the
// single cycle's own.
#if HWY_HAVE_FLOAT64 && HWY_TARGET != HWY_SCALAR

using input_variables::HUMIDITY;
using input_variables::InputVariable;
using input_variables::TEMPERATURE;

// A full vector of floats, and the vectors of doubles that hold its lower and upper halves.
using Floats = hn::ScalableTag<float>;
using HalfFloats = hn::Half<Floats>;
using Doubles = hn::Repartition<double, Floats>;

// Each lane's double, in two vectors.
struct DoublePair {
    hn::Vec<Doubles> lower, upper;
};

struct ManyLanes {
    using Narrow = hn::Vec<Floats>;
    using Wide = DoublePair;
    using Mask = hn::Mask<Floats>;
    static constexpr bool kBranches = false;

    static Wide Widened(Narrow n)
    {
        return {hn::PromoteTo(Doubles(), hn::LowerHalf(HalfFloats(), n)),
                hn::PromoteTo(Doubles(), hn::UpperHalf(HalfFloats(), n))};
    }
    static Narrow Narrowed(Wide w)
    {
        return hn::Combine(Floats(), hn::DemoteTo(HalfFloats(), w.upper),
                           hn::DemoteTo(HalfFloats(), w.lower));
    }
    static Wide Rounded(Wide w)
    {
        return {hn::PromoteTo(Doubles(), hn::DemoteTo(HalfFloats(), w.lower)),
                hn::PromoteTo(Doubles(), hn::DemoteTo(HalfFloats(), w.upper))};
    }
    static Wide SetWide(double c)
    {
        return {hn::Set(Doubles(), c), hn::Set(Doubles(), c)};
    }
    static Wide Add(Wide a, Wide b)
    {
        return {hn::Add(a.lower, b.lower), hn::Add(a.upper, b.upper)};
    }
    static Wide Sub(Wide a, Wide b)
    {
        return {hn::Sub(a.lower, b.lower), hn::Sub(a.upper, b.upper)};
    }
    static Wide Mul(Wide a, Wide b)
    {
        return {hn::Mul(a.lower, b.lower), hn::Mul(a.upper, b.upper)};
    }
    static Wide Div(Wide a, Wide b)
    {
        return {hn::Div(a.lower, b.lower), hn::Div(a.upper, b.upper)};
    }

    static Narrow SetNarrow(float c)
    {
        return hn::Set(Floats(), c);
    }
    static Narrow MulNarrow(Narrow a, Narrow b)
    {
        return hn::Mul(a, b);
    }
    static Mask Less(Narrow a, Narrow b)
    {
        return hn::Lt(a, b);
    }
    static Mask LessOrEqual(Narrow a, Narrow b)
    {
        return hn::Le(a, b);
    }
    static Mask Greater(Narrow a, Narrow b)
    {
        return hn::Gt(a, b);
    }
    static Mask NotEqual(Narrow a, Narrow b)
    {
        return hn::Ne(a, b);
    }
    static Narrow Select(Mask m, Narrow yes, Narrow no)
    {
        return hn::IfThenElse(m, yes, no);
    }
    static Narrow ZeroUnless(Mask m, Narrow n)
    {
        return hn::IfThenElseZero(m, n);
    }
    static Narrow Either(Narrow a, Narrow b)
    {
        return hn::Or(a, b);
    }
    static Mask AndNot(Mask a, Mask b)
    {
        return hn::AndNot(a, b);
    }
    static Mask Not(Mask m)
    {
        return hn::Not(m);
    }
};

#include "inference_lanes.h"

// The most lanes a vector of floats has on any of the build's instruction sets.
constexpr int kMostLanes = HWY_MAX_BYTES / sizeof(float);

// One vector of inputs; a function of its own, so that its instructions can be counted.
[[gnu::noinline]] HWY_ATTR void FanSpeedsOfGroup(const float *To, const float *Ho, float *FSo)
{
    const Floats f;
    LaneInference<ManyLanes> I;
    Infer<ManyLanes>(hn::LoadU(f, To), hn::LoadU(f, Ho), ManyLanes::SetNarrow(0), I);
    hn::StoreU(I.FSo, f, FSo);
}

void FanSpeeds(const float *To, const float *Ho, float *FSo, int count)
{
    const int lanes = int(hn::Lanes(Floats()));
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        FanSpeedsOfGroup(To + i, Ho + i, FSo + i);
    if (i < count) {
        float t[kMostLanes] = {}, h[kMostLanes] = {}, fan_speed[kMostLanes];
        for (int lane = 0; lane < count - i; lane++)
            t[lane] = To[i + lane], h[lane] = Ho[i + lane];
        FanSpeedsOfGroup(t, h, fan_speed);
        for (int lane = 0; lane < count - i; lane++)
            FSo[i + lane] = fan_speed[lane];
    }
}

void Grades(BatchInput input, const float *xo, int count,
            float grades[kSetsPerVariable][kMostGradedValues])
{
    const Floats f;
    const int lanes = int(hn::Lanes(Floats()));
    for (int first = 0; first < count; first += lanes) {
        float x[kMostLanes] = {};
        for (int lane = 0; lane < lanes && first + lane < count; lane++)
            x[lane] = xo[first + lane];
        const ManyLanes::Narrow lanes_xo = hn::LoadU(f, x);
        const LaneGrades<ManyLanes> g = input == BatchInput::kTemperature
                                            ? Fuzzify<ManyLanes>(TEMPERATURE, lanes_xo)
                                            : Fuzzify<ManyLanes>(HUMIDITY, lanes_xo);
        for (int n = 0; n < kSetsPerVariable; n++) {
            float all[kMostLanes];
            hn::StoreU(g.of_set[n], f, all);
            for (int lane = 0; lane < lanes && first + lane < count; lane++)
                grades[n][first + lane] = all[lane];
        }
    }
}

const char *TargetName()
{
    return hwy::TargetName(HWY_TARGET);
}

#else // one lane, or no doubles in this instruction set's vectors: one input at a time

void FanSpeeds(const float *To, const float *Ho, float *FSo, int count)
{
    ComputeFanSpeedsOneByOne(To, Ho, FSo, count);
}

void Grades(BatchInput input, const float *xo, int count,
            float grades[kSetsPerVariable][kMostGradedValues])
{
    const float *X = input == BatchInput::kTemperature ? T : H;
    const float *const *sets = input == BatchInput::kTemperature ? TEMPERATURE_SETS : HUMIDITY_SETS;
    for (int i = 0; i < count; i++)
        for (int n = 0; n < kSetsPerVariable; n++)
            grades[n][i] = GetMembership(xo[i], X, sets[n]);
}

const char *TargetName()
{
    return hwy::TargetName(HWY_TARGET);
}

#endif

} // namespace HWY_NAMESPACE
} // namespace batch_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

// The dispatch tables, and the calls through them, in the namespace the targets' functions are.
namespace batch_lanes
{
HWY_EXPORT(FanSpeeds);
HWY_EXPORT(Grades);
HWY_EXPORT(TargetName);

void DispatchFanSpeeds(const float *To, const float *Ho, float *FSo, int count)
{
    HWY_DYNAMIC_DISPATCH(FanSpeeds)(To, Ho, FSo, count);
}

const char *DispatchTargetName()
{
    return HWY_DYNAMIC_DISPATCH(TargetName)();
}

void DispatchGrades(BatchInput input, const float *xo, int count,
                    float grades[kSetsPerVariable][kMostGradedValues])
{
    HWY_DYNAMIC_DISPATCH(Grades)(input, xo, count, grades);
}
} // namespace batch_lanes

void ComputeFanSpeedsInLanes(const float *To, const float *Ho, float *FSo, int count)
{
    batch_lanes::DispatchFanSpeeds(To, Ho, FSo, count);
}

const char *LanesTargetName()
{
    return batch_lanes::DispatchTargetName();
}

void GradesInLanes(BatchInput input, const float *xo, int count,
                   float grades[kSetsPerVariable][kMostGradedValues])
{
    batch_lanes::DispatchGrades(input, xo, count, grades);
}

#endif

#endif
