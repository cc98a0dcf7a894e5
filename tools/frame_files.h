// Saving a 640 x 480 frame of palette indices: as a PNG in the standard VGA colours, or raw.
#ifndef TOOLS_FRAME_FILES_H
#define TOOLS_FRAME_FILES_H

#include <cstdint>
#include <vector>

// The standard VGA colours as 0xRRGGBB, by palette index 0..15.
extern const std::uint32_t kVgaColours[16];

// R, G, B bytes of each pixel; indices are taken modulo 16.
std::vector<std::uint8_t> FrameToRgb(const std::vector<std::uint8_t> &indices);

// Write the frame to path (kScreenWidth * kScreenHeight indices, row by row); false when
// the file cannot be written, with errno telling why.
bool WriteFramePng(const char *path, const std::vector<std::uint8_t> &indices);
bool WriteFrameRaw(const char *path, const std::vector<std::uint8_t> &indices);

#endif
