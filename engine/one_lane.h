// One lane of the inference: a single cycle in plain doubles, each select a conditional move
// where the machine has one, and each stored float rounded as set_arithmetic.h rounds it.
#ifndef ONE_LANE_H
#define ONE_LANE_H

#include "set_arithmetic.h"

struct OneLane {
    using Wide = double;
    using Mask = bool;
    static Wide Set(double c)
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
    static Mask Less(Wide a, Wide b)
    {
        return a < b;
    }
    static Mask LessOrEqual(Wide a, Wide b)
    {
        return a <= b;
    }
    static Mask Greater(Wide a, Wide b)
    {
        return a > b;
    }
    static Mask NotEqual(Wide a, Wide b)
    {
        return a != b;
    }
    static Mask Not(Mask m)
    {
        return !m;
    }
    static Wide Select(Mask m, Wide yes, Wide no)
    {
        return m ? yes : no;
    }
    static Wide StoredAsFloat(Wide w)
    {
        return double(RoundedToFloat(w));
    }
};

#endif
