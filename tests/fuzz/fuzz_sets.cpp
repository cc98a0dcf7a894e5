// Fuzz target: the four set operations on arbitrary five-point sets, universes out of order
// and NaN or infinite grades and inputs included. Nothing may be undefined; GetMaximum and
// DoInferEngine give the same bits whether or not the result array is one of the operands;
// and where the sets are ordinary (ordered finite universe, grades 0..1) the results keep
// the bounds the operations promise.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_bytes.h"
#include "fuzzy_engine.h"

namespace
{

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "set operation rule broken: %s\n", what);
    std::abort();
}

bool SameBits(const float *a, const float *b)
{
    return std::memcmp(a, b, kSetSize * sizeof(float)) == 0;
}

void TakeSet(FuzzBytes *in, float *set)
{
    for (int i = 0; i < kSetSize; i++)
        set[i] = TakeFloat(in);
}

bool OrdinaryUniverse(const float *X)
{
    for (int i = 0; i < kSetSize; i++)
        if (!(std::fabs(X[i]) <= 1e30f) || (i > 0 && !(X[i - 1] <= X[i])))
            return false;
    return true;
}

bool OrdinaryGrades(const float *A)
{
    for (int i = 0; i < kSetSize; i++)
        if (!(A[i] >= 0.0f && A[i] <= 1.0f))
            return false;
    return true;
}

void CheckMembership(float xo, const float *X, const float *A)
{
    float grade = GetMembership(xo, X, A);
    if (std::isnan(xo) && std::memcmp(&grade, &A[4], sizeof grade) != 0)
        Fail("NaN is not given the last grade");
    if (!OrdinaryUniverse(X) || !OrdinaryGrades(A))
        return;
    if (xo < X[0] && grade != A[0])
        Fail("left of the universe the grade is not the first one");
    if (xo > X[4] && grade != A[4])
        Fail("right of the universe the grade is not the last one");
    float low = A[0], high = A[0];
    for (int i = 1; i < kSetSize; i++) {
        low = std::fmin(low, A[i]);
        high = std::fmax(high, A[i]);
    }
    // The slope form cancels: its double roundings, about three of the largest grade's
    // epsilon, may carry the result just past an end grade, and the float rounding at most
    // doubles that.
    double slack = 8 * DBL_EPSILON * std::fmax(std::fabs(low), std::fabs(high));
    if (!(grade >= low - slack && grade <= high + slack))
        Fail("a grade lies outside the set's grades");
}

void CheckMaximum(const float *A, const float *B)
{
    float apart[kSetSize];
    GetMaximum(A, B, apart);
    float into_a[kSetSize], into_b[kSetSize], self[kSetSize], self_max[kSetSize];
    std::memcpy(into_a, A, sizeof into_a);
    std::memcpy(into_b, B, sizeof into_b);
    GetMaximum(into_a, B, into_a);
    GetMaximum(A, into_b, into_b);
    if (!SameBits(into_a, apart) || !SameBits(into_b, apart))
        Fail("GetMaximum into one of its operands differs");
    std::memcpy(self, A, sizeof self);
    GetMaximum(self, self, self);
    GetMaximum(A, A, self_max);
    if (!SameBits(self, A) || !SameBits(self_max, A))
        Fail("the maximum of a set with itself is not the set");
    for (int i = 0; i < kSetSize; i++) {
        bool either = std::memcmp(&apart[i], &A[i], sizeof(float)) == 0 ||
                      std::memcmp(&apart[i], &B[i], sizeof(float)) == 0;
        if (!either)
            Fail("a maximum is neither operand");
        if (!std::isnan(A[i]) && !std::isnan(B[i]) && (apart[i] < A[i] || apart[i] < B[i]))
            Fail("a maximum is below an operand");
    }
}

void CheckInference(float Wo, const float *C)
{
    float apart[kSetSize], in_place[kSetSize];
    DoInferEngine(Wo, C, apart);
    std::memcpy(in_place, C, sizeof in_place);
    DoInferEngine(Wo, in_place, in_place);
    if (!SameBits(in_place, apart))
        Fail("DoInferEngine in place differs");
}

void CheckDefuzzification(const float *Y, const float *B)
{
    const float kUnset = 12345.0f;
    float Yo = kUnset;
    DeFuzzyOutput(Y, B, &Yo);
    bool all_zero = true;
    for (int i = 0; i < kSetSize; i++)
        all_zero = all_zero && B[i] == 0.0f;
    if (all_zero && Yo != kUnset)
        Fail("an all-zero set changed the output");
    bool weighty = false;
    for (int i = 0; i < kSetSize; i++)
        weighty = weighty || B[i] >= 1e-3f;
    if (!OrdinaryUniverse(Y) || !OrdinaryGrades(B) || !weighty)
        return;
    // A weighted mean of the segment midpoints, up to a few roundings of its sums.
    float tolerance = 1e-5f * std::fmax(std::fabs(Y[0]), std::fabs(Y[4])) + 1e-30f;
    if (!(Yo >= Y[0] - tolerance && Yo <= Y[4] + tolerance))
        Fail("the output lies outside the universe");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes in = {data, size};
    do {
        float X[kSetSize], A[kSetSize], B[kSetSize];
        TakeSet(&in, X);
        TakeSet(&in, A);
        TakeSet(&in, B);
        float xo = TakeFloat(&in), Wo = TakeFloat(&in);
        CheckMembership(xo, X, A);
        CheckMembership(xo, X, B);
        CheckMaximum(A, B);
        CheckInference(Wo, A);
        CheckDefuzzification(X, A);
        CheckDefuzzification(X, B);
    } while (FuzzBytesLeft(&in));
    return 0;
}
