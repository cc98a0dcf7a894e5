// A driver that runs the controller over the check inputs and prints the bits of each crisp
// output and of the aggregate O, so that engines built with different flags or for
// different machines can be compared byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check_inputs.h"
#include "fuzzy_engine.h"

namespace
{

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

check_inputs::EdgeValues edges;
int cycle = 0;

bool InputsOfCycle(int n, float *temperature, float *humidity)
{
    return check_inputs::InputsOfCheck(edges, n, temperature, humidity);
}

} // namespace

void InitController(void)
{
    edges = check_inputs::CollectEdgeValues();
}

void GetInputs(float *Uo, float *Vo)
{
    if (!InputsOfCycle(cycle, Uo, Vo))
        std::abort();
}

void SetOutput(float Yo)
{
    float temperature = 0, humidity = 0;
    InputsOfCycle(cycle, &temperature, &humidity);
    std::printf("%08x %08x %08x", unsigned(Bits(temperature)), unsigned(Bits(humidity)),
                unsigned(Bits(Yo)));
    for (int i = 0; i < kSetSize; i++)
        std::printf(" %08x", unsigned(Bits(O[i])));
    std::printf("\n");
    if (!InputsOfCycle(++cycle, &temperature, &humidity))
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}
