// Deflate with the fixed codes: literals, and runs of the previous byte as length/distance-1
// pairs; wrapped in the two-byte zlib header and the Adler-32 trailer.
#include "zlib_stream.h"

#include "checksums.h"

// Bits go into bytes from the least significant end, as deflate packs them.
struct BitWriter {
    std::vector<std::uint8_t> *out;
    std::uint32_t bits;
    int count;
};

static void PutBits(BitWriter *w, std::uint32_t value, int count)
{
    w->bits |= value << w->count;
    w->count += count;
    while (w->count >= 8) {
        w->out->push_back(std::uint8_t(w->bits));
        w->bits >>= 8;
        w->count -= 8;
    }
}

static void FlushBits(BitWriter *w)
{
    if (w->count > 0)
        w->out->push_back(std::uint8_t(w->bits));
    w->bits = 0;
    w->count = 0;
}

// Huffman codes are defined from their most significant bit, so they go out reversed.
static void PutCode(BitWriter *w, std::uint32_t code, int length)
{
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; i++)
        reversed |= ((code >> i) & 1) << (length - 1 - i);
    PutBits(w, reversed, length);
}

// The fixed literal/length code: four ranges of symbols, each with its first code and length.
struct FixedCodeRange {
    int first_symbol, last_symbol;
    std::uint32_t first_code;
    int length;
};

static const FixedCodeRange kFixedCodes[] = {
    {0, 143, 0x30, 8},
    {144, 255, 0x190, 9},
    {256, 279, 0x00, 7},
    {280, 287, 0xC0, 8},
};

static void PutSymbol(BitWriter *w, int symbol)
{
    for (const FixedCodeRange &range : kFixedCodes) {
        if (symbol >= range.first_symbol && symbol <= range.last_symbol) {
            PutCode(w, range.first_code + std::uint32_t(symbol - range.first_symbol), range.length);
            return;
        }
    }
}

// Match lengths 3..258: symbol 257 + index, the base length and its count of extra bits.
struct LengthCode {
    int base;
    int extra_bits;
};

static const LengthCode kLengthCodes[] = {
    {3, 0},  {4, 0},  {5, 0},  {6, 0},   {7, 0},   {8, 0},   {9, 0},   {10, 0},  {11, 1},  {13, 1},
    {15, 1}, {17, 1}, {19, 2}, {23, 2},  {27, 2},  {31, 2},  {35, 3},  {43, 3},  {51, 3},  {59, 3},
    {67, 4}, {83, 4}, {99, 4}, {115, 4}, {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0},
};
constexpr int kLengthCodeCount = int(sizeof kLengthCodes / sizeof kLengthCodes[0]);
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kEndOfBlock = 256;

static void PutRunOfPrevious(BitWriter *w, int length)
{
    int index = kLengthCodeCount - 1;
    while (kLengthCodes[index].base > length)
        index--;
    PutSymbol(w, 257 + index);
    PutBits(w, std::uint32_t(length - kLengthCodes[index].base), kLengthCodes[index].extra_bits);
    PutCode(w, 0, 5); // distance code 0: distance 1, no extra bits
}

std::vector<std::uint8_t> ZlibCompress(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::uint8_t> out = {0x78, 0x01}; // deflate, 32 KiB window; header check
    BitWriter w{&out, 0, 0};
    PutBits(&w, 1, 1); // the last block
    PutBits(&w, 1, 2); // fixed codes
    std::size_t i = 0;
    while (i < size) {
        int run = 0;
        if (i > 0)
            while (run < kMaxMatch && i + run < size && data[i + run] == data[i - 1])
                run++;
        if (run >= kMinMatch) {
            PutRunOfPrevious(&w, run);
            i += std::size_t(run);
        } else {
            PutSymbol(&w, data[i]);
            i++;
        }
    }
    PutSymbol(&w, kEndOfBlock);
    FlushBits(&w);
    std::uint32_t adler = Adler32(data, size);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(adler >> shift));
    return out;
}
