// The 16 colours of the screen's palette indices, shared by every backend and tool that turns
// indices into colours, so that a screenshot and the window agree pixel for pixel.
#ifndef GRAPHICS_PALETTE_H
#define GRAPHICS_PALETTE_H

#include <cstdint>

#include "graphics.h"

// The standard VGA colours as 0xRRGGBB, by palette index 0..15.
extern const std::uint32_t kVgaPalette[kColourCount];

#endif
