// The PNG writer and its zlib stream, inflated again by the system's zlib.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "png_writer.h"
#include "zlib_stream.h"

static std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t> &stream, std::size_t size)
{
    std::vector<std::uint8_t> out(size + 16);
    uLongf out_size = uLongf(out.size());
    int result = uncompress(out.data(), &out_size, stream.data(), uLong(stream.size()));
    EXPECT_EQ(result, Z_OK);
    out.resize(out_size);
    return out;
}

static std::vector<std::uint8_t> Runs(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<std::uint8_t> data;
    for (auto [byte, count] : runs)
        data.insert(data.end(), std::size_t(count), std::uint8_t(byte));
    return data;
}

struct StreamCase {
    const char *what;
    std::vector<std::uint8_t> data;
};

// Every run length around the limits of the length codes (3, 10/11, 258 and beyond),
// literals of all three code lengths, and runs starting at the first byte.
static std::vector<StreamCase> StreamCases(void)
{
    std::vector<StreamCase> cases = {
        {"empty", {}},
        {"one byte", {7}},
        {"two equal bytes", {9, 9}},
        {"every byte value", {}},
        {"long run of zeros", Runs({{0, 100000}})},
        {"runs of 258 and 259", Runs({{1, 259}, {2, 260}, {3, 1}})},
        {"first byte repeated", Runs({{200, 4}, {143, 3}, {144, 3}, {255, 5}})},
    };
    for (int b = 0; b < 256; b++)
        cases[3].data.push_back(std::uint8_t(b));
    std::vector<std::uint8_t> all_lengths;
    for (int length = 1; length <= 300; length++)
        all_lengths.insert(all_lengths.end(), std::size_t(length), std::uint8_t(length));
    cases.push_back({"every run length 1..300", all_lengths});
    std::vector<std::uint8_t> noise;
    std::uint32_t x = 12345;
    for (int i = 0; i < 70000; i++) {
        x = x * 1103515245u + 12345u;
        noise.push_back(std::uint8_t(x >> 24));
    }
    cases.push_back({"noise", noise});
    return cases;
}

TEST(ZlibStream, InflatesBackToTheInput)
{
    for (const StreamCase &c : StreamCases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> stream = ZlibCompress(c.data.data(), c.data.size());
        EXPECT_EQ(Inflate(stream, c.data.size()), c.data);
    }
}

TEST(ZlibStream, RunsCompressWell)
{
    std::vector<std::uint8_t> zeros(100000, 0);
    // A run of 258 costs 7 + 5 + 5 bits, so 100000 zeros need less than 1 KiB.
    EXPECT_LT(ZlibCompress(zeros.data(), zeros.size()).size(), 1024u);
}

TEST(PngWriter, StartsWithSignatureAndHeaderAndEndsWithEndChunk)
{
    std::vector<std::uint8_t> rgb(4 * 3 * 2, 0x55);
    std::vector<std::uint8_t> png = EncodeRgbPng(4, 2, rgb.data());
    const std::uint8_t start[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                  0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 4,
                                  0,    0,   0,   2,   8,    2,    0,    0,    0};
    ASSERT_GT(png.size(), sizeof start + 12);
    EXPECT_TRUE(std::equal(start, start + sizeof start, png.begin()));
    const std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(end, end + sizeof end, png.end() - sizeof end));
}

// The image data is the IDAT chunk right after the header: rows with the Sub filter (1),
// each byte the difference from the same channel one pixel to the left.
TEST(PngWriter, ImageDataHoldsSubFilteredRows)
{
    const std::uint8_t rgb[] = {10, 20, 30, 15,  20,  25, //
                                0,  0,  0,  255, 255, 255};
    std::vector<std::uint8_t> png = EncodeRgbPng(2, 2, rgb);
    std::size_t idat = 8 + 25;
    std::uint32_t length =
        std::uint32_t(png[idat]) << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3];
    ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    std::vector<std::uint8_t> stream(png.begin() + idat + 8, png.begin() + idat + 8 + length);
    std::vector<std::uint8_t> expected = {1, 10, 20, 30, 5,   0,   251, //
                                          1, 0,  0,  0,  255, 255, 255};
    EXPECT_EQ(Inflate(stream, expected.size()), expected);
}
