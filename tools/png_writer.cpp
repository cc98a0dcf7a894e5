// PNG files: signature, IHDR, one IDAT of Sub-filtered rows, IEND; each chunk with its CRC.
#include "png_writer.h"

#include "checksums.h"
#include "zlib_stream.h"

static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kBytesPerPixel = 3;
constexpr std::uint8_t kSubFilter = 1;

static void PutBigEndian(std::vector<std::uint8_t> *out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(std::uint8_t(value >> shift));
}

static void PutChunk(std::vector<std::uint8_t> *out, const char *type,
                     const std::vector<std::uint8_t> &data)
{
    PutBigEndian(out, std::uint32_t(data.size()));
    std::size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(out->data() + start, out->size() - start));
}

// Each row as its filter byte and the differences from the pixel to the left, so that a run
// of one colour becomes a run of zeros.
static std::vector<std::uint8_t> FilterRows(int width, int height, const std::uint8_t *rgb)
{
    std::size_t stride = std::size_t(width) * kBytesPerPixel;
    std::vector<std::uint8_t> rows;
    rows.reserve((stride + 1) * std::size_t(height));
    for (int y = 0; y < height; y++) {
        const std::uint8_t *row = rgb + std::size_t(y) * stride;
        rows.push_back(kSubFilter);
        for (std::size_t i = 0; i < stride; i++)
            rows.push_back(
                std::uint8_t(row[i] - (i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0)));
    }
    return rows;
}

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::uint8_t *rgb)
{
    std::vector<std::uint8_t> png(kSignature, kSignature + sizeof kSignature);

    std::vector<std::uint8_t> header;
    PutBigEndian(&header, std::uint32_t(width));
    PutBigEndian(&header, std::uint32_t(height));
    // 8 bits per channel, RGB, deflate, adaptive filters, no interlace.
    const std::uint8_t rest[] = {8, 2, 0, 0, 0};
    header.insert(header.end(), rest, rest + sizeof rest);
    PutChunk(&png, "IHDR", header);

    std::vector<std::uint8_t> rows = FilterRows(width, height, rgb);
    PutChunk(&png, "IDAT", ZlibCompress(rows.data(), rows.size()));
    PutChunk(&png, "IEND", {});
    return png;
}
