// One lane of the inference: a single cycle in plain floats and doubles, each float rounded
// where set_arithmetic.h rounds it. With branches, a choice computes only the chosen value;
// without, both values are computed and the choice is made of their bits, so that no compiler
// turns it into a branch on the input.
#ifndef ONE_LANE_H
#define ONE_LANE_H

#include <cstdint>
#include <cstring>

#include "set_arithmetic.h"

template <bool branches> struct OneLane {
    using Narrow = float;
    using Wide = double;
    using Mask = bool;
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

    static Narrow SetNarrow(float c)
    {
        return c;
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
        if constexpr (branches) {
            return m ? yes : no;
        } else {
            std::uint32_t yes_bits, no_bits;
            std::memcpy(&yes_bits, &yes, sizeof yes);
            std::memcpy(&no_bits, &no, sizeof no);
            const std::uint32_t all = -std::uint32_t(m);
            const std::uint32_t chosen = (yes_bits & all) | (no_bits & ~all);
            Narrow n;
            std::memcpy(&n, &chosen, sizeof n);
            return n;
        }
    }
};

#endif
