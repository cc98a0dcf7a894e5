// The two checksums of a PNG file: CRC-32 of each chunk and Adler-32 of the zlib stream.
#ifndef TOOLS_CHECKSUMS_H
#define TOOLS_CHECKSUMS_H

#include <cstddef>
#include <cstdint>

// CRC-32 (polynomial 0xEDB88320, reflected, inverted before and after); pass the result of
// one call as crc to continue it over more bytes.
std::uint32_t Crc32(const std::uint8_t *data, std::size_t size, std::uint32_t crc = 0);

// Adler-32: the sum of the bytes plus one and the sum of those sums, both modulo 65521.
std::uint32_t Adler32(const std::uint8_t *data, std::size_t size);

#endif
