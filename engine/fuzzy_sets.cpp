// The four fuzzy set operations over any five-point sets; set_arithmetic.h holds their
// rounding points, so results match a machine with wide intermediates bit for bit, and the
// centroid is the inference's own, in one lane.
#include "fuzzy_engine.h"
#include "inference.h"
#include "one_lane.h"
#include "set_arithmetic.h"

float GetMembership(float xo, const float *X, const float *A)
{
    if (X[0] > xo)
        return A[0];
    if (!(xo <= X[4]))
        return A[4];

    // Every segment is visited, so the last one that contains xo decides.
    float ao = A[4];
    for (int i = 0; i < kSetSize - 1; i++) {
        if (X[i] <= xo && xo <= X[i + 1]) {
            if (X[i] == X[i + 1])
                ao = A[i] > A[i + 1] ? A[i] : A[i + 1];
            else
                ao = GradeOnSegment(A[i], SegmentSlope(X, A, i), double(xo) - double(X[i]));
        }
    }
    return ao;
}

void GetMaximum(const float *A, const float *B, float *C)
{
    for (int i = 0; i < kSetSize; i++)
        C[i] = Larger(A[i], B[i]);
}

void DoInferEngine(float Wo, const float *C, float *O)
{
    for (int i = 0; i < kSetSize; i++)
        O[i] = Scaled(C[i], Wo);
}

void DeFuzzyOutput(const float *Y, const float *B, float *Yo)
{
    const inference::LaneCentroid<OneLane<true>> c =
        inference::CentroidOf<OneLane<true>, false>(Y, B);
    if (c.some_grade)
        *Yo = c.quotient;
}
