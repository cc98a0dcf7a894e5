// The standard VGA palette: index bits 0, 1, 2 add blue, green and red at 0xAA, bit 3 adds 0x55
// to every channel, and index 6 is brown rather than dark yellow.
#include "palette.h"

const std::uint32_t kVgaPalette[kColourCount] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
