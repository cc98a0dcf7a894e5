// A program that prints, for every check input, the bits of the batch call's fan speed and of
// every field of the cycle's explanation, so that other machines' builds of those two calls can
// be held byte for byte to this machine's. It brings its own main and links no driver. The
// batch runs in short runs of an odd length, so that every path through it meets partial
// groups, and the runs are small enough for a micro:bit's RAM.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "check_inputs.h"
#include "fuzzy_engine.h"

namespace
{

constexpr int kRunLength = 61;

void PrintBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::printf(" %08x", unsigned(bits));
}

void PrintFloats(const float *values, int count)
{
    for (int i = 0; i < count; i++)
        PrintBits(values[i]);
}

void PrintExplanation(const CycleExplanation &E)
{
    const float grades[] = {E.T_COOL, E.T_WARM, E.T_HOT, E.H_DRY, E.H_MOIST, E.H_WET};
    const float strengths[] = {E.FS_LOW, E.FS_MED, E.FS_HIGH};
    PrintBits(E.To);
    PrintBits(E.Ho);
    PrintFloats(grades, 6);
    PrintFloats(E.antecedent, kRuleCount);
    PrintFloats(strengths, 3);
    for (int rule : E.deciding_rule)
        std::printf(" %d", rule);
    PrintFloats(E.O, kSetSize);
    PrintBits(E.FSo);
}

} // namespace

int main()
{
    const check_inputs::EdgeValues edges = check_inputs::CollectEdgeValues();
    float To[kRunLength], Ho[kRunLength], FSo[kRunLength];
    for (int first = 0;; first += kRunLength) {
        int count = 0;
        while (count < kRunLength &&
               check_inputs::InputsOfCheck(edges, first + count, &To[count], &Ho[count]))
            count++;
        if (count == 0)
            break;
        ComputeFanSpeeds(To, Ho, FSo, count);
        for (int i = 0; i < count; i++) {
            CycleExplanation E;
            ExplainControlCycle(To[i], Ho[i], &E);
            PrintBits(To[i]);
            PrintBits(Ho[i]);
            PrintBits(FSo[i]);
            PrintExplanation(E);
            std::printf("\n");
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
