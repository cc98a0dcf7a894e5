// Reading a fuzzer's byte stream as call arguments: each value first takes a selector byte
// that picks a kind (near the screen, an extreme, any bit pattern), so that short inputs
// reach the int limits, NaN and infinities as easily as ordinary values. An exhausted
// stream gives zeros.
#ifndef TESTS_FUZZ_FUZZ_BYTES_H
#define TESTS_FUZZ_FUZZ_BYTES_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

struct FuzzBytes {
    const std::uint8_t *data;
    std::size_t size;
};

inline bool FuzzBytesLeft(const FuzzBytes *in)
{
    return in->size > 0;
}

inline std::uint8_t TakeByte(FuzzBytes *in)
{
    if (in->size == 0)
        return 0;
    in->size--;
    return *in->data++;
}

// Two bytes, high one first (taken one after the other, in this order).
inline int TakeShort(FuzzBytes *in)
{
    int high = TakeByte(in);
    return high << 8 | TakeByte(in);
}

inline std::uint32_t TakeWord(FuzzBytes *in)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; i++)
        word = word << 8 | TakeByte(in);
    return word;
}

// Ints: near the screen, at or next to the int limits and screen edges, or any of them.
inline int TakeInt(FuzzBytes *in)
{
    static const int kExtremes[] = {
        INT_MIN, INT_MIN + 1, INT_MIN + 640, -32769,      -32768, -1,  0,
        1,       319,         320,           479,         480,    639, 640,
        32767,   32768,       INT_MAX - 640, INT_MAX - 1, INT_MAX};
    std::uint8_t selector = TakeByte(in);
    switch (selector % 4) {
    case 0:
    case 1:
        return TakeShort(in) % 800 - 80;
    case 2:
        return kExtremes[TakeByte(in) % (sizeof kExtremes / sizeof kExtremes[0])];
    default: {
        std::uint32_t word = TakeWord(in);
        int value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }
    }
}

// Floats: small values, the special and huge ones, or any bit pattern.
inline float TakeFloat(FuzzBytes *in)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float kSpecials[] = {std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN(),
                               inf,
                               -inf,
                               1e30f,
                               -1e30f,
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               0.0f,
                               -0.0f,
                               1.0f,
                               0.5f,
                               32767.5f,
                               -32768.5f,
                               2147483648.0f};
    std::uint8_t selector = TakeByte(in);
    switch (selector % 4) {
    case 0:
    case 1:
        return float(TakeShort(in) - 1000) / 16.0f;
    case 2:
        return kSpecials[TakeByte(in) % (sizeof kSpecials / sizeof kSpecials[0])];
    default: {
        std::uint32_t word = TakeWord(in);
        float value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }
    }
}

// A text for a drawing call, kept in *storage: NULL, empty, up to 63 bytes of the stream
// (any byte but NUL), or 100,000 characters repeating such bytes.
inline const char *TakeText(FuzzBytes *in, std::string *storage)
{
    std::uint8_t selector = TakeByte(in);
    storage->clear();
    if (selector % 8 == 0)
        return nullptr;
    int length = TakeByte(in) % 64;
    for (int i = 0; i < length && FuzzBytesLeft(in); i++) {
        char byte = char(TakeByte(in));
        storage->push_back(byte == 0 ? '\x80' : byte);
    }
    if (selector % 8 == 1 && !storage->empty()) {
        std::string piece = *storage;
        while (storage->size() < 100000)
            *storage += piece;
        storage->resize(100000);
    }
    return storage->c_str();
}

#endif
