// Tests of decoding built-in XPM pixmaps: colours by hex and None, codes of one and two
// characters, and pixmaps that are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "xpm_image.h"

namespace
{

// Feeds small pixmaps, written as the string list of an XPM array, to DecodeXpm and checks either
// the size and ARGB pixels or the refusal. Decode owns the pixel buffer and gathers the return
// flag, the size and the pixels into one result for the tests to inspect.
struct XpmResult {
    bool ok;
    int width, height;
    std::vector<std::uint32_t> argb;
};

XpmResult Decode(const std::vector<const char *> &lines, int capacity = 64)
{
    // The pixels start as 0xDEADBEEF and the size as -1, so a value the decoder leaves unwritten
    // does not pass for a decoded one.
    XpmResult result{false, -1, -1, std::vector<std::uint32_t>(capacity, 0xDEADBEEFu)};
    result.ok = DecodeXpm(lines.data(), int(lines.size()), result.argb.data(), capacity,
                          &result.width, &result.height);
    return result;
}

TEST(XpmImage, DecodesColoursAndTransparencyRowByRow)
{
    // The header gives width, height, number of colours and characters per code. The first code is
    // the space itself, so " .g" reads as transparent, black, green.
    XpmResult image = Decode({"3 2 3 1", "  c None", ". c #000000", "g c #55FF55", " .g", "g. "});
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    const std::uint32_t expected[] = {0x00000000u, 0xFF000000u, 0xFF55FF55u,
                                      0xFF55FF55u, 0xFF000000u, 0x00000000u};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(image.argb[i], expected[i]) << "pixel " << i;
}

TEST(XpmImage, DecodesTwoCharacterCodes)
{
    // "baab" splits into ba and ab, so the colour listed second comes first.
    XpmResult image = Decode({"2 1 2 2", "ab c #FFFF55", "ba c #0000aa", "baab"});
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.argb[0], 0xFF0000AAu);
    EXPECT_EQ(image.argb[1], 0xFFFFFF55u);
}

struct RefusedCase {
    const char *what;
    std::vector<const char *> lines;
    int capacity;
};

// The case about room needs 3 * 3 = 9 pixels and offers 8.
const RefusedCase kRefusedCases[] = {
    {"no header", {}, 64},
    {"header of three numbers", {"1 1 1", ". c #000000", "."}, 64},
    {"a row missing", {"1 2 1 1", ". c #000000", "."}, 64},
    {"a row too short", {"2 1 1 1", ". c #000000", "."}, 64},
    {"a row too long", {"1 1 1 1", ". c #000000", ".."}, 64},
    {"a pixel of no colour", {"1 1 1 1", ". c #000000", "x"}, 64},
    {"a colour by name", {"1 1 1 1", ". c black", "."}, 64},
    {"a short hex colour", {"1 1 1 1", ". c #FFF", "."}, 64},
    {"a colour key other than c", {"1 1 1 1", ". m #000000", "."}, 64},
    {"more pixels than room", {"3 3 1 1", ". c #000000", "...", "...", "..."}, 8},
    {"zero width", {"0 1 1 1", ". c #000000", ""}, 64},
    {"codes of three characters", {"1 1 1 3", "abc c #000000", "abc"}, 64},
};

TEST(XpmImage, RefusesWhatIsNotSuchAPixmap)
{
    for (const RefusedCase &c : kRefusedCases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Decode(c.lines, c.capacity).ok);
    }
}

} // namespace
