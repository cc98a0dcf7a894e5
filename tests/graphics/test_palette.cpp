// The palette's colours follow the VGA rule: bits 0, 1 and 2 of the index add blue, green and
// red at two thirds of full, bit 3 adds one third to every channel, and index 6 is brown.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics.h"
#include "palette.h"

static std::uint32_t VgaColourByRule(int index)
{
    const std::uint32_t third = 0x55;
    std::uint32_t bright = (index & 8) ? third : 0;
    std::uint32_t red = ((index & 4) ? 2 * third : 0) + bright;
    std::uint32_t green = ((index & 2) ? 2 * third : 0) + bright;
    std::uint32_t blue = ((index & 1) ? 2 * third : 0) + bright;
    if (index == 6)
        green = third;
    return red << 16 | green << 8 | blue;
}

TEST(Palette, EveryIndexHasItsVgaColour)
{
    for (int index = 0; index < kColourCount; index++)
        EXPECT_EQ(kVgaPalette[index], VgaColourByRule(index)) << "index " << index;
}
