// The PNG checksums against the published check values of CRC-32 and Adler-32.
#include <gtest/gtest.h>

#include <vector>

#include "checksums.h"

static const std::uint8_t *Bytes(const char *text)
{
    return reinterpret_cast<const std::uint8_t *>(text);
}

TEST(Checksums, Crc32GivesTheStandardCheckValue)
{
    EXPECT_EQ(Crc32(Bytes("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(Bytes(""), 0), 0u);
}

TEST(Checksums, Crc32ContinuesOverPieces)
{
    std::uint32_t first = Crc32(Bytes("1234"), 4);
    EXPECT_EQ(Crc32(Bytes("56789"), 5, first), 0xCBF43926u);
}

TEST(Checksums, Crc32OfPngEndChunkIsTheOneEveryPngEndsWith)
{
    EXPECT_EQ(Crc32(Bytes("IEND"), 4), 0xAE426082u);
}

TEST(Checksums, Adler32GivesTheStandardValues)
{
    EXPECT_EQ(Adler32(Bytes("Wikipedia"), 9), 0x11E60398u);
    EXPECT_EQ(Adler32(Bytes(""), 0), 1u);
}

// Long inputs need the modulo before the sums overflow: a megabyte of 0xFF gives
// a = 1 + 255 n and b = n + 255 n (n + 1) / 2, both modulo 65521.
TEST(Checksums, Adler32StaysExactOverLongInputs)
{
    const std::uint64_t n = 1 << 20;
    std::vector<std::uint8_t> data(n, 0xFF);
    std::uint64_t a = (1 + 255 * n) % 65521;
    std::uint64_t b = (n + 255 * n * (n + 1) / 2) % 65521;
    EXPECT_EQ(Adler32(data.data(), data.size()), std::uint32_t(b << 16 | a));
}
