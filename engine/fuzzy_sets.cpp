// The four fuzzy set operations. Values are stored as float, but every expression is
// evaluated in double and rounded to float only where it is stored, so results match a
// machine with wide intermediates bit for bit.
#include "fuzzy_engine.h"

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
            if (X[i] == X[i + 1]) {
                ao = A[i] > A[i + 1] ? A[i] : A[i + 1];
            } else {
                double slope =
                    (double(A[i + 1]) - double(A[i])) / (double(X[i + 1]) - double(X[i]));
                ao = float(double(A[i]) + slope * (double(xo) - double(X[i])));
            }
        }
    }
    return ao;
}

void GetMaximum(const float *A, const float *B, float *C)
{
    for (int i = 0; i < kSetSize; i++)
        C[i] = A[i] > B[i] ? A[i] : B[i];
}

void DoInferEngine(float Wo, const float *C, float *O)
{
    for (int i = 0; i < kSetSize; i++)
        O[i] = float(double(C[i]) * double(Wo));
}

void DeFuzzyOutput(const float *Y, const float *B, float *Yo)
{
    const double two = 2.0;
    float yB_sum = 0;
    float B_sum = 0;
    for (int i = 0; i < kSetSize - 1; i++) {
        double midpoint = (double(Y[i]) + double(Y[i + 1])) / two;
        double mean_grade = (double(B[i]) + double(B[i + 1])) / two;
        yB_sum = float(midpoint * mean_grade + double(yB_sum));
        B_sum = float(mean_grade + double(B_sum));
    }
    if (B_sum != 0)
        *Yo = float(double(yB_sum) / double(B_sum));
}
