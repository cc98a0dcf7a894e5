// CRC-32 by a 256-entry table built on first use, and Adler-32 in blocks that cannot overflow.
#include "checksums.h"

#include <array>

static std::array<std::uint32_t, 256> MakeCrcTable(void)
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; n++) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::uint32_t Crc32(const std::uint8_t *data, std::size_t size, std::uint32_t crc)
{
    static const std::array<std::uint32_t, 256> table = MakeCrcTable();
    crc = ~crc;
    for (std::size_t i = 0; i < size; i++)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t Adler32(const std::uint8_t *data, std::size_t size)
{
    const std::uint32_t modulus = 65521;
    // 5552 bytes is the longest run whose sums stay within 32 bits before the modulo.
    const std::size_t block = 5552;
    std::uint32_t a = 1, b = 0;
    while (size > 0) {
        std::size_t n = size < block ? size : block;
        for (std::size_t i = 0; i < n; i++) {
            a += data[i];
            b += a;
        }
        a %= modulus;
        b %= modulus;
        data += n;
        size -= n;
    }
    return (b << 16) | a;
}
