// The rounding points of the fuzzy set operations, as inline steps shared by the public
// operations and the control cycle, so that both round at the same places. Every expression
// is evaluated in double (or wider) and rounded to float only where a float is stored.
#ifndef SET_ARITHMETIC_H
#define SET_ARITHMETIC_H

#include <cfloat>

#include "fuzzy_engine.h"

// A fused multiply-add skips the rounding of the product and changes the last bits, so the
// engine's sources forbid contraction whatever flags they are compiled with.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

// A wide intermediate rounded to the float it is stored as. Where arithmetic runs wider than
// its type (the x87: FLT_EVAL_METHOD 2), GCC turns float(double(a) * double(b)) into a float
// product that stays unrounded in an 80-bit register, so there the value goes through memory.
inline float RoundedToFloat(double wide)
{
#if FLT_EVAL_METHOD == 0
    return float(wide);
#else
    volatile float stored = float(wide);
    return stored;
#endif
}

// Slope of segment i of the polyline through (X, A); X[i] and X[i + 1] must differ.
constexpr double SegmentSlope(const float *X, const float *A, int i)
{
    return (double(A[i + 1]) - double(A[i])) / (double(X[i + 1]) - double(X[i]));
}

// The grade at offset xo - X[i] into a segment that starts with grade A[i].
inline float GradeOnSegment(float left_grade, double slope, double offset)
{
    return RoundedToFloat(double(left_grade) + slope * offset);
}

// The grade on a segment of slope zero at a finite offset that is not -0: the left grade plus
// zero, a constant when the left grade is.
constexpr float GradeOnFlatSegment(float left_grade)
{
    return float(double(left_grade) + 0.0);
}

constexpr float Larger(float a, float b)
{
    return a > b ? a : b;
}

inline float Scaled(float grade, float strength)
{
    return RoundedToFloat(double(grade) * double(strength));
}

// The midpoint of segment i of the universe Y, where the centroid weighs the segment's grade.
constexpr double CentroidMidpoint(const float *Y, int i)
{
    return (double(Y[i]) + double(Y[i + 1])) / 2.0;
}

#endif
