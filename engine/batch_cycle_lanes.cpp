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

// The lanes are kVectors vectors of floats, and each step is written for all of them in turn, so
// that the long chains of dependent steps (the centroid's rounded sums most of all) of one
// vector run while the others' wait: three, which measured faster than two or four. AVX-512
// holds its masks in eight mask registers, which the masks of two vectors overflow, so there the
// lanes are one vector (measured faster).
constexpr int kVectors = HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3 ? 1 : 3;
#define FOR_EACH_VECTOR(g) _Pragma("GCC unroll 4") for (int g = 0; g < kVectors; g++)

struct GroupOfFloats {
    hn::Vec<Floats> v[kVectors];
};
struct GroupOfDoubles {
    hn::Vec<Doubles> lower[kVectors], upper[kVectors];
};
struct GroupOfMasks {
    hn::Mask<Floats> m[kVectors];
};

// Every step is inlined, so that the whole group stays in registers.
struct ManyLanes {
    using Narrow = GroupOfFloats;
    using Wide = GroupOfDoubles;
    using Mask = GroupOfMasks;
    static constexpr bool kBranches = false;

    HWY_INLINE static Wide Widened(Narrow n)
    {
        Wide w;
        FOR_EACH_VECTOR(g)
        {
            w.lower[g] = hn::PromoteTo(Doubles(), hn::LowerHalf(HalfFloats(), n.v[g]));
            w.upper[g] = hn::PromoteTo(Doubles(), hn::UpperHalf(HalfFloats(), n.v[g]));
        }
        return w;
    }
    HWY_INLINE static Narrow Narrowed(Wide w)
    {
        Narrow n;
        FOR_EACH_VECTOR(g)
        n.v[g] = hn::Combine(Floats(), hn::DemoteTo(HalfFloats(), w.upper[g]),
                             hn::DemoteTo(HalfFloats(), w.lower[g]));
        return n;
    }
    HWY_INLINE static Wide SetWide(double c)
    {
        Wide w;
        FOR_EACH_VECTOR(g) w.lower[g] = w.upper[g] = hn::Set(Doubles(), c);
        return w;
    }
// One of Highway's operations on every vector of doubles of two lane groups.
#define FUZZYFAN_ON_EVERY_DOUBLE(operation)                                                        \
    HWY_INLINE static Wide operation(Wide a, Wide b)                                               \
    {                                                                                              \
        FOR_EACH_VECTOR(g)                                                                         \
        {                                                                                          \
            a.lower[g] = hn::operation(a.lower[g], b.lower[g]);                                    \
            a.upper[g] = hn::operation(a.upper[g], b.upper[g]);                                    \
        }                                                                                          \
        return a;                                                                                  \
    }
    FUZZYFAN_ON_EVERY_DOUBLE(Add)
    FUZZYFAN_ON_EVERY_DOUBLE(Sub)
    FUZZYFAN_ON_EVERY_DOUBLE(Mul)
    FUZZYFAN_ON_EVERY_DOUBLE(Div)
#undef FUZZYFAN_ON_EVERY_DOUBLE

    HWY_INLINE static Narrow SetNarrow(float c)
    {
        Narrow n;
        FOR_EACH_VECTOR(g) n.v[g] = hn::Set(Floats(), c);
        return n;
    }
    HWY_INLINE static Narrow MulNarrow(Narrow a, Narrow b)
    {
        FOR_EACH_VECTOR(g) a.v[g] = hn::Mul(a.v[g], b.v[g]);
        return a;
    }
    HWY_INLINE static Narrow AddNarrow(Narrow a, Narrow b)
    {
        FOR_EACH_VECTOR(g) a.v[g] = hn::Add(a.v[g], b.v[g]);
        return a;
    }
    HWY_INLINE static Narrow SubNarrow(Narrow a, Narrow b)
    {
        FOR_EACH_VECTOR(g) a.v[g] = hn::Sub(a.v[g], b.v[g]);
        return a;
    }
    HWY_INLINE static Narrow DivNarrow(Narrow a, Narrow b)
    {
        FOR_EACH_VECTOR(g) a.v[g] = hn::Div(a.v[g], b.v[g]);
        return a;
    }
    HWY_INLINE static Mask Less(Narrow a, Narrow b)
    {
        Mask m;
        FOR_EACH_VECTOR(g) m.m[g] = hn::Lt(a.v[g], b.v[g]);
        return m;
    }
    HWY_INLINE static Mask LessOrEqual(Narrow a, Narrow b)
    {
        Mask m;
        FOR_EACH_VECTOR(g) m.m[g] = hn::Le(a.v[g], b.v[g]);
        return m;
    }
    HWY_INLINE static Mask Greater(Narrow a, Narrow b)
    {
        return Less(b, a);
    }
    HWY_INLINE static Mask NotEqual(Narrow a, Narrow b)
    {
        Mask m;
        FOR_EACH_VECTOR(g) m.m[g] = hn::Ne(a.v[g], b.v[g]);
        return m;
    }
    HWY_INLINE static Narrow Select(Mask m, Narrow yes, Narrow no)
    {
        FOR_EACH_VECTOR(g) yes.v[g] = hn::IfThenElse(m.m[g], yes.v[g], no.v[g]);
        return yes;
    }
    // Highway's maximum on x86 is the processor's, which is its first operand where that is
    // greater and its second otherwise, the select in one instruction; elsewhere it may differ
    // for NaN or zeros of either sign, so the select is written out.
    HWY_INLINE static Narrow Larger(Narrow a, Narrow b)
    {
#if HWY_ARCH_X86
        FOR_EACH_VECTOR(g) a.v[g] = hn::Max(a.v[g], b.v[g]);
        return a;
#else
        return Select(Greater(a, b), a, b);
#endif
    }
    HWY_INLINE static Narrow ZeroUnless(Mask m, Narrow n)
    {
        FOR_EACH_VECTOR(g) n.v[g] = hn::IfThenElseZero(m.m[g], n.v[g]);
        return n;
    }
    HWY_INLINE static Narrow Either(Narrow a, Narrow b)
    {
        FOR_EACH_VECTOR(g) a.v[g] = hn::Or(a.v[g], b.v[g]);
        return a;
    }
    HWY_INLINE static Mask AndNot(Mask a, Mask b)
    {
        FOR_EACH_VECTOR(g) b.m[g] = hn::AndNot(a.m[g], b.m[g]);
        return b;
    }
    HWY_INLINE static Mask Or(Mask a, Mask b)
    {
        FOR_EACH_VECTOR(g) a.m[g] = hn::Or(a.m[g], b.m[g]);
        return a;
    }
    HWY_INLINE static Mask Not(Mask m)
    {
        FOR_EACH_VECTOR(g) m.m[g] = hn::Not(m.m[g]);
        return m;
    }

    // The lanes' floats from p onwards, and to p.
    HWY_INLINE static Narrow Load(const float *p)
    {
        Narrow n;
        FOR_EACH_VECTOR(g) n.v[g] = hn::LoadU(Floats(), p + g * hn::Lanes(Floats()));
        return n;
    }
    HWY_INLINE static void Store(Narrow n, float *p)
    {
        FOR_EACH_VECTOR(g) hn::StoreU(n.v[g], Floats(), p + g * hn::Lanes(Floats()));
    }
    HWY_INLINE static int Lanes()
    {
        return kVectors * int(hn::Lanes(Floats()));
    }
};

#include "inference_lanes.h"

// The most lanes on any of the build's instruction sets.
constexpr int kMostLanes = kVectors * HWY_MAX_BYTES / sizeof(float);
static_assert(kMostLanes <= kMostGradedValues, "GradesInLanes takes a group of lanes at once");

// One vector of inputs; a function of its own, so that its instructions can be counted.
[[gnu::noinline]] HWY_ATTR void FanSpeedsOfGroup(const float *To, const float *Ho, float *FSo)
{
    LaneInference<ManyLanes> I;
    Infer<ManyLanes>(ManyLanes::Load(To), ManyLanes::Load(Ho), ManyLanes::SetNarrow(0), I);
    ManyLanes::Store(I.FSo, FSo);
}

void FanSpeeds(const float *To, const float *Ho, float *FSo, int count)
{
    const int lanes = ManyLanes::Lanes();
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
    const int lanes = ManyLanes::Lanes();
    for (int first = 0; first < count; first += lanes) {
        float x[kMostLanes] = {};
        for (int lane = 0; lane < lanes && first + lane < count; lane++)
            x[lane] = xo[first + lane];
        const ManyLanes::Narrow lanes_xo = ManyLanes::Load(x);
        const LaneGrades<ManyLanes> g = input == BatchInput::kTemperature
                                            ? Fuzzify<ManyLanes>(TEMPERATURE, lanes_xo)
                                            : Fuzzify<ManyLanes>(HUMIDITY, lanes_xo);
        for (int n = 0; n < kSetsPerVariable; n++) {
            float all[kMostLanes];
            ManyLanes::Store(g.of_set[n], all);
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
