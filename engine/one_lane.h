// One lane of the inference: a single cycle in plain floats and doubles, each float rounded
// where set_arithmetic.h rounds it. With branches, a choice computes only the chosen value;
// without, both values are computed and the choice is a select, which compilers for 64-bit Arm
// and POWER make a conditional move.
#ifndef ONE_LANE_H
#define ONE_LANE_H

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "set_arithmetic.h"

// The steps that are the language's own operators on the lane's types, plain or vector.
template <class NarrowType, class WideType, class MaskType> struct OperatorLane {
    using Narrow = NarrowType;
    using Wide = WideType;
    using Mask = MaskType;

    static Wide Add(Wide a, Wide b)
    {
        return a + b;
    }
    static Wide Sub(Wide a, Wide b)
    {
        return a - b;
    }
    static Wide Mul(Wide a, Wide b)
    {
        return a * b;
    }
    static Wide Div(Wide a, Wide b)
    {
        return a / b;
    }
    static Mask Less(Narrow a, Narrow b)
    {
        return a < b;
    }
    static Mask LessOrEqual(Narrow a, Narrow b)
    {
        return a <= b;
    }
    static Mask Greater(Narrow a, Narrow b)
    {
        return a > b;
    }
    static Mask NotEqual(Narrow a, Narrow b)
    {
        return a != b;
    }
    static Narrow Select(Mask m, Narrow yes, Narrow no)
    {
        return m ? yes : no;
    }
};

// A larger value replaces another only where it is strictly greater, a choice between two
// floats by their comparison.
template <class Narrow> struct SelectedLarger {
    static Narrow Larger(Narrow a, Narrow b)
    {
        return a > b ? a : b;
    }
};

template <bool branches> struct OneLane : OperatorLane<float, double, bool>, SelectedLarger<float> {
    static constexpr bool kBranches = branches;

    static Wide Widened(Narrow n)
    {
        return n;
    }
    static Narrow Narrowed(Wide w)
    {
        return RoundedToFloat(w);
    }
    static Wide SetWide(double c)
    {
        return c;
    }
    static Narrow SetNarrow(float c)
    {
        return c;
    }
    static Narrow MulNarrow(Narrow a, Narrow b)
    {
        return RoundedToFloat(double(a) * double(b));
    }
    static Narrow AddNarrow(Narrow a, Narrow b)
    {
        return RoundedToFloat(double(a) + double(b));
    }
    static Narrow SubNarrow(Narrow a, Narrow b)
    {
        return RoundedToFloat(double(a) - double(b));
    }
    static Narrow DivNarrow(Narrow a, Narrow b)
    {
        return RoundedToFloat(double(a) / double(b));
    }
    static Narrow ZeroUnless(Mask m, Narrow n)
    {
        return m ? n : 0.0f;
    }
    static Narrow Either(Narrow a, Narrow b)
    {
        std::uint32_t a_bits, b_bits;
        std::memcpy(&a_bits, &a, sizeof a);
        std::memcpy(&b_bits, &b, sizeof b);
        a_bits |= b_bits;
        Narrow n;
        std::memcpy(&n, &a_bits, sizeof n);
        return n;
    }
    static Mask AndNot(Mask a, Mask b)
    {
        return b && !a;
    }
    static Mask Or(Mask a, Mask b)
    {
        return a || b;
    }
    static Mask Not(Mask m)
    {
        return !m;
    }
    static float Lane(Narrow n)
    {
        return n;
    }
};

#if defined(__SSE2__)
// The one lane in the low element of SSE2 registers, on x86 machines, where a compiler makes a
// choice between two floats a branch: each choice is a select by the comparison's own bits.
// The registers are the compiler's vector types, so that it folds a choice between constants.
using SseFloats = float __attribute__((vector_size(16)));
using SseDoubles = double __attribute__((vector_size(16)));
using SseMask = int __attribute__((vector_size(16)));

struct OneLaneSse2 : OperatorLane<SseFloats, SseDoubles, SseMask> {
    static constexpr bool kBranches = false;

    static Wide Widened(Narrow n)
    {
        return Wide(_mm_cvtps_pd(__m128(n)));
    }
    static Narrow Narrowed(Wide w)
    {
        return Narrow(_mm_cvtpd_ps(__m128d(w)));
    }
    static Wide SetWide(double c)
    {
        return Wide{c, c};
    }
    static Narrow SetNarrow(float c)
    {
        return Narrow{c, c, c, c};
    }
    static Narrow MulNarrow(Narrow a, Narrow b)
    {
        return a * b;
    }
    static Narrow AddNarrow(Narrow a, Narrow b)
    {
        return a + b;
    }
    static Narrow SubNarrow(Narrow a, Narrow b)
    {
        return a - b;
    }
    static Narrow DivNarrow(Narrow a, Narrow b)
    {
        return a / b;
    }
    // SSE's maximum is its first operand where that is greater and its second otherwise (NaN and
    // zeros of either sign included), so it is the select in one instruction.
    static Narrow Larger(Narrow a, Narrow b)
    {
        return Narrow(_mm_max_ps(__m128(a), __m128(b)));
    }
    static Narrow ZeroUnless(Mask m, Narrow n)
    {
        return m ? n : Narrow{};
    }
    static Narrow Either(Narrow a, Narrow b)
    {
        return Narrow(Mask(a) | Mask(b));
    }
    static Mask AndNot(Mask a, Mask b)
    {
        return b & ~a;
    }
    static Mask Or(Mask a, Mask b)
    {
        return a | b;
    }
    static Mask Not(Mask m)
    {
        return ~m;
    }
    static float Lane(Narrow n)
    {
        return n[0];
    }
};
#endif

#endif
