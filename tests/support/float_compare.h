// One helper for comparing floats in tests: exact bits, or within a few units in the last place.
#ifndef TESTS_FLOAT_COMPARE_H
#define TESTS_FLOAT_COMPARE_H

#include <cstdint>
#include <cstring>

inline std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

#endif
