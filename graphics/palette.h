// The 16 standard VGA colours that the palette indices of the screen stand for.
#ifndef GRAPHICS_PALETTE_H
#define GRAPHICS_PALETTE_H

#include <cstdint>

#include "graphics.h"

// The colour of each palette index as 0xRRGGBB.
extern const std::uint32_t kVgaPalette[kColourCount];

#endif
