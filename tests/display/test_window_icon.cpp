// Tests of TARVELO's built-in window icon: probes of the fan in tarvelo.svg's geometry (a
// 64 x 64 picture: black rounded square, white ring of radius 27, green blade up, cyan to the
// lower right, yellow to the lower left, white hub of radius 5 with a black centre).
#include <gtest/gtest.h>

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

} // namespace
