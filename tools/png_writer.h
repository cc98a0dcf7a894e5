// Encoding an 8-bit RGB image as a PNG file.
#ifndef TOOLS_PNG_WRITER_H
#define TOOLS_PNG_WRITER_H

#include <cstdint>
#include <vector>

// The PNG file of width x height pixels given as rows of R, G, B bytes, top row first.
std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::uint8_t *rgb);

#endif
