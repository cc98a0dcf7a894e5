// A frame of palette indices turned into a file: VGA colours and PNG, or the indices as bytes.
#include "frame_files.h"

#include <cstdio>

#include "graphics.h"
#include "png_writer.h"

const std::uint32_t kVgaColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::vector<std::uint8_t> FrameToRgb(const std::vector<std::uint8_t> &indices)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(indices.size() * 3);
    for (std::uint8_t index : indices) {
        std::uint32_t colour = kVgaColours[index & 15];
        rgb.push_back(std::uint8_t(colour >> 16));
        rgb.push_back(std::uint8_t(colour >> 8));
        rgb.push_back(std::uint8_t(colour));
    }
    return rgb;
}

static bool WriteBytes(const char *path, const std::vector<std::uint8_t> &bytes)
{
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool WriteFramePng(const char *path, const std::vector<std::uint8_t> &indices)
{
    std::vector<std::uint8_t> rgb = FrameToRgb(indices);
    return WriteBytes(path, EncodeRgbPng(kScreenWidth, kScreenHeight, rgb.data()));
}

bool WriteFrameRaw(const char *path, const std::vector<std::uint8_t> &indices)
{
    return WriteBytes(path, indices);
}
