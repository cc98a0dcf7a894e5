// A driver that runs the controller over a fixed list of inputs and prints the bits of each
// crisp output and of the aggregate O, so that engines built with different flags or for
// different machines can be compared byte for byte. The list holds every integer
// temperature and humidity pair, a grid of exact binary fractions (multiples of 1/1024,
// the same floats on every machine), and values at and beyond the edges of the universes.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fuzzy_engine.h"

namespace
{

constexpr int kIntegerPairs = 81 * 81;
// Temperatures 38 + j * 397 / 1024 and humidities 18 + j * 419 / 1024 reach a little past
// both ends of their universes; the odd steps put every segment at many offsets.
constexpr int kFractionTemperatures = 220, kFractionHumidities = 206;
constexpr int kFractionPairs = kFractionTemperatures * kFractionHumidities;

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Values that test the edges: not-a-number, infinities, huge, tiny and denormal numbers,
// signed zeros, and the floats on and next to each breakpoint of both input universes.
float extremes[64];
int extreme_count = 0;

void AddExtreme(float value)
{
    extremes[extreme_count++] = value;
}

void CollectExtremes()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {
        std::numeric_limits<float>::quiet_NaN(),
        FromBits(0xffc00000u), // a NaN with its sign bit set
        inf,
        -inf,
        FLT_MAX,
        -FLT_MAX,
        1e30f,
        -1e30f,
        500,
        -500,
        0.0f,
        -0.0f,
        FLT_MIN,
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
    };
    for (float value : specials)
        AddExtreme(value);
    const float *const universes[] = {T, H};
    for (const float *X : universes)
        for (int i = 0; i < kSetSize; i++) {
            AddExtreme(std::nextafter(X[i], -inf));
            AddExtreme(X[i]);
            AddExtreme(std::nextafter(X[i], inf));
        }
}

int cycle = 0;

// The inputs of cycle n; false once the list is done.
bool InputsOfCycle(int n, float *temperature, float *humidity)
{
    if (n < kIntegerPairs) {
        *temperature = float(40 + n / 81);
        *humidity = float(20 + n % 81);
        return true;
    }
    n -= kIntegerPairs;
    if (n < kFractionPairs) {
        *temperature = 38 + float(n / kFractionHumidities * 397) / 1024;
        *humidity = 18 + float(n % kFractionHumidities * 419) / 1024;
        return true;
    }
    n -= kFractionPairs;
    if (n < extreme_count * extreme_count) {
        *temperature = extremes[n / extreme_count];
        *humidity = extremes[n % extreme_count];
        return true;
    }
    return false;
}

} // namespace

void InitController(void)
{
    CollectExtremes();
}

void GetInputs(float *Uo, float *Vo)
{
    if (!InputsOfCycle(cycle, Uo, Vo))
        std::abort();
}

void SetOutput(float Yo)
{
    float temperature, humidity;
    InputsOfCycle(cycle, &temperature, &humidity);
    std::printf("%08x %08x %08x", unsigned(Bits(temperature)), unsigned(Bits(humidity)),
                unsigned(Bits(Yo)));
    for (int i = 0; i < kSetSize; i++)
        std::printf(" %08x", unsigned(Bits(O[i])));
    std::printf("\n");
    if (!InputsOfCycle(++cycle, &temperature, &humidity))
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}
