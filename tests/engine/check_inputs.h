// The check inputs on which builds for other flags and machines, and the engine's other forms
// of the cycle, are held to the cycle bit for bit: every integer temperature and humidity
// pair, a grid of exact binary fractions (multiples of 1/1024, the same floats on every
// machine), and every pair of edge values. They are made one at a time, from a few bytes of
// state, so that small machines can run them too.
#ifndef TESTS_ENGINE_CHECK_INPUTS_H
#define TESTS_ENGINE_CHECK_INPUTS_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzzy_engine.h"

namespace check_inputs
{

constexpr int kIntegerPairs = 81 * 81;
// Temperatures 38 + j * 397 / 1024 and humidities 18 + j * 419 / 1024 reach a little past
// both ends of their universes; the odd steps put every segment at many offsets.
constexpr int kFractionTemperatures = 220, kFractionHumidities = 206;
constexpr int kFractionPairs = kFractionTemperatures * kFractionHumidities;
constexpr int kMostEdgeValues = 64;

// Not-a-number of both signs, infinities, huge, tiny and denormal numbers, signed zeros, and
// the floats on and next to each breakpoint of both input universes.
struct EdgeValues {
    float value[kMostEdgeValues];
    int count;
};

inline float FromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline EdgeValues CollectEdgeValues()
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
    EdgeValues edges = {{}, 0};
    for (float value : specials)
        edges.value[edges.count++] = value;
    const float *const universes[] = {T, H};
    for (const float *X : universes)
        for (int i = 0; i < kSetSize; i++) {
            edges.value[edges.count++] = std::nextafter(X[i], -inf);
            edges.value[edges.count++] = X[i];
            edges.value[edges.count++] = std::nextafter(X[i], inf);
        }
    return edges;
}

// The inputs of check n; false once the list is done.
inline bool InputsOfCheck(const EdgeValues &edges, int n, float *temperature, float *humidity)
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
    if (n < edges.count * edges.count) {
        *temperature = edges.value[n / edges.count];
        *humidity = edges.value[n % edges.count];
        return true;
    }
    return false;
}

} // namespace check_inputs

#endif
