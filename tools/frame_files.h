// Saving a 640 x 480 frame of palette indices: as a PNG in the VGA colours, or raw.
#ifndef TOOLS_FRAME_FILES_H
#define TOOLS_FRAME_FILES_H

#include <cstdint>
#include <vector>

// Write the frame to path (kScreenWidth * kScreenHeight indices, row by row); false when
// the file cannot be written, with errno telling why.
bool WriteFramePng(const char *path, const std::vector<std::uint8_t> &indices);
bool WriteFrameRaw(const char *path, const std::vector<std::uint8_t> &indices);

#endif
