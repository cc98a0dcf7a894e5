// A frame of palette indices turned into a file: an indexed PNG, or the indices as bytes.
#include "frame_files.h"

#include <cstdio>

#include "graphics.h"
#include "png_writer.h"

bool WriteFramePng(const char *path, const std::vector<std::uint8_t> &indices)
{
    return WriteIndexedPng(path, kScreenWidth, kScreenHeight, indices.data());
}

bool WriteFrameRaw(const char *path, const std::vector<std::uint8_t> &indices)
{
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(indices.data(), 1, indices.size(), file) == indices.size();
    return std::fclose(file) == 0 && written;
}
