// Tests of TARVELO's built-in window icon: probes of the fan in tarvelo.svg's geometry (a
// 64 x 64 picture: black rounded square, white ring of radius 27, green blade up, cyan to the
// lower right, yellow to the lower left, white hub of radius 5 with a black centre).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_icon.h"

namespace
{

struct IconProbe {
    const char *what;
    int x, y;
    std::uint32_t argb;
};

const IconProbe kProbes[] = {
    {"corner outside the rounded square", 0, 0, 0x00000000u},
    {"inside the square, outside the ring", 32, 61, 0xFF000000u},
    {"ring at the top", 32, 5, 0xFFFFFFFFu},
    {"ring at the left", 5, 32, 0xFFFFFFFFu},
    {"green blade above the hub", 31, 16, 0xFF55FF55u},
    {"cyan blade to the lower right", 45, 38, 0xFF55FFFFu},
    {"yellow blade to the lower left", 18, 41, 0xFFFFFF55u},
    {"white hub", 32, 28, 0xFFFFFFFFu},
    {"black centre of the hub", 32, 32, 0xFF000000u},
};

TEST(WindowIcon, ShowsTheFanOfTheInstalledIcon)
{
    const std::uint32_t *icon = TarveloWindowIcon();
    ASSERT_NE(icon, nullptr);
    for (const IconProbe &probe : kProbes) {
        SCOPED_TRACE(probe.what);
        EXPECT_EQ(icon[probe.y * kWindowIconSize + probe.x], probe.argb);
    }
}

// The scalable icon drawn at 64 x 64 without smoothing by ImageMagick, as 0xAARRGGBB with
// alpha made all or nothing; empty when ImageMagick cannot draw SVG here.
std::vector<std::uint32_t> DrawScalableIcon(std::string *why_not)
{
    std::string command = "convert -background none +antialias '" TARVELO_ICON_SVG
                          "' -resize 64x64! -depth 8 rgba:- 2>/dev/null";
    std::vector<std::uint32_t> argb;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *why_not = "cannot run ImageMagick's convert";
        return argb;
    }
    unsigned char rgba[4];
    while (argb.size() < std::size_t(kWindowIconSize) * kWindowIconSize &&
           std::fread(rgba, 1, 4, pipe) == 4) {
        std::uint32_t rgb = std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2];
        argb.push_back(rgba[3] >= 128 ? 0xFF000000u | rgb : 0u);
    }
    int status = pclose(pipe);
    if (status != 0 || argb.size() != std::size_t(kWindowIconSize) * kWindowIconSize) {
        *why_not = "ImageMagick's convert (with its SVG coder) is not installed";
        argb.clear();
    }
    return argb;
}

// The colour of pixel (x, y) of a 64 x 64 picture appears in the 3 x 3 neighbourhood of (x, y)
// in the other one.
bool NearbyIn(const std::uint32_t *picture, int x, int y, std::uint32_t argb)
{
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kWindowIconSize && ny < kWindowIconSize &&
                picture[ny * kWindowIconSize + nx] == argb)
                return true;
        }
    return false;
}

// SVG renderers, and versions of one, set some edge pixels of the same shapes differently.
// So the pixmap must equal the drawing but for pixels on an edge of both (each one's colour
// lies next to it in the other picture), and those few: a shape moved, resized or recoloured
// fails either rule.
TEST(WindowIcon, IsTheScalableIconDrawnAtItsSizeButForEdgePixels)
{
    std::string why_not;
    std::vector<std::uint32_t> drawn = DrawScalableIcon(&why_not);
    if (drawn.empty())
        GTEST_SKIP() << why_not;
    const std::uint32_t *pixmap = TarveloWindowIcon();
    ASSERT_NE(pixmap, nullptr);

    constexpr int kMostEdgePixels = 256; // a sixteenth of the icon
    int edge_pixels = 0;
    for (int y = 0; y < kWindowIconSize; y++)
        for (int x = 0; x < kWindowIconSize; x++) {
            std::uint32_t ours = pixmap[y * kWindowIconSize + x];
            std::uint32_t theirs = drawn[std::size_t(y) * kWindowIconSize + x];
            if (ours == theirs)
                continue;
            edge_pixels++;
            EXPECT_TRUE(NearbyIn(drawn.data(), x, y, ours) && NearbyIn(pixmap, x, y, theirs))
                << "pixel (" << x << ", " << y << ") is " << std::hex << ours
                << " in the pixmap and " << theirs << " in the drawing, away from any edge";
        }
    EXPECT_LE(edge_pixels, kMostEdgePixels);
}

} // namespace
