// Lines against an exact reference: for random and extreme end points, viewports far off the
// screen and clipping on or off, line() sets exactly the pixels that the definition of the
// line gives, computed here independently in 128-bit arithmetic.
#include "screen_check.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace
{

#if defined(__SIZEOF_INT128__)

using Wide = __int128;

struct Pixel {
    int x, y;
};

struct LineCase {
    ViewportSettings viewport;
    int x1, y1, x2, y2;
};

std::ostream &operator<<(std::ostream &out, const LineCase &c)
{
    const ViewportSettings &v = c.viewport;
    return out << "viewport (" << v.left << ", " << v.top << ")-(" << v.right << ", " << v.bottom
               << ") clip " << v.clip << ", line (" << c.x1 << ", " << c.y1 << ") to (" << c.x2
               << ", " << c.y2 << ")";
}

Wide FloorDivide(Wide a, Wide b)
{
    Wide q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The pixels of a line, by its definition: along the major axis (x when |dx| >= |dy|) one
// pixel per position from one end to the other, on the position nearest the true line, a
// tie going away from the end with the lower major coordinate; only those inside the screen,
// and inside the viewport with clipping on.
std::vector<Pixel> ReferencePixels(const LineCase &c)
{
    const ViewportSettings &v = c.viewport;
    Wide area_left = 0, area_top = 0, area_right = kScreenWidth - 1,
         area_bottom = kScreenHeight - 1;
    if (v.clip) {
        area_left = std::max<Wide>(area_left, v.left);
        area_top = std::max<Wide>(area_top, v.top);
        area_right = std::min<Wide>(area_right, v.right);
        area_bottom = std::min<Wide>(area_bottom, v.bottom);
    }
    Wide x1 = Wide(v.left) + c.x1, y1 = Wide(v.top) + c.y1;
    Wide x2 = Wide(v.left) + c.x2, y2 = Wide(v.top) + c.y2;
    Wide dx = x2 - x1, dy = y2 - y1;
    bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);

    // Major and minor coordinates of the start (lower major end) and the end.
    Wide a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
    Wide a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    Wide a_low = x_major ? area_left : area_top, a_high = x_major ? area_right : area_bottom;
    Wide b_low = x_major ? area_top : area_left, b_high = x_major ? area_bottom : area_right;

    std::vector<Pixel> pixels;
    for (Wide a = std::max(a1, a_low); a <= std::min(a2, a_high); a++) {
        Wide b = b1;
        if (a2 != a1) {
            // b1 + (b2 - b1) * k / (a2 - a1), rounded half away from the start.
            Wide k = a - a1, span = a2 - a1, rise = b2 - b1;
            Wide magnitude = FloorDivide(2 * k * (rise < 0 ? -rise : rise) + span, 2 * span);
            b = rise < 0 ? b1 - magnitude : b1 + magnitude;
        }
        if (b < b_low || b > b_high)
            continue;
        pixels.push_back(x_major ? Pixel{int(a), int(b)} : Pixel{int(b), int(a)});
    }
    return pixels;
}

// Draws the line in exclusive-or on the black screen, so a pixel set twice would show as
// missing; checks the reference pixels and then that no other pixel was touched.
testing::AssertionResult DrawsExactlyTheReference(const LineCase &c)
{
    static const std::vector<std::uint8_t> black(kScreenWidth * kScreenHeight, 0);
    const ViewportSettings &v = c.viewport;
    setviewport(v.left, v.top, v.right, v.bottom, v.clip);
    setwritemode(kXorMode);
    setcolor(15);
    line(c.x1, c.y1, c.x2, c.y2);

    std::vector<Pixel> expected = ReferencePixels(c);
    testing::AssertionResult result = testing::AssertionSuccess();
    setviewport(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
    for (const Pixel &p : expected) {
        if (result && MemoryScreenPixel(p.x, p.y) != 15)
            result = testing::AssertionFailure() << c << ": pixel (" << p.x << ", " << p.y
                                                 << ") is " << MemoryScreenPixel(p.x, p.y);
        putpixel(p.x, p.y, 0);
    }
    if (result && std::memcmp(ScreenPixels(), black.data(), black.size()) != 0) {
        result = testing::AssertionFailure() << c << ": pixels set off the line";
        cleardevice();
    }
    setwritemode(kCopyMode);
    return result;
}

class LineReference : public ScreenTest
{
};

const int kExtremes[] = {INT_MIN, INT_MIN + 1, INT_MIN + 640, -1,          0,      1, 639, 640,
                         479,     480,         INT_MAX - 640, INT_MAX - 1, INT_MAX};

TEST_F(LineReference, EveryLineBetweenExtremeEndPointsIsTheReference)
{
    const ViewportSettings viewports[] = {
        {0, 0, kScreenWidth - 1, kScreenHeight - 1, 1},
        {0, 0, kScreenWidth - 1, kScreenHeight - 1, 0},
        {100, 50, 199, 149, 1},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1},
        {INT_MAX - 5, INT_MIN + 5, INT_MAX, INT_MIN + 10, 0},
        {320, 240, 100, 100, 1}, // inverted
    };
    for (const ViewportSettings &viewport : viewports)
        for (int x1 : kExtremes)
            for (int y1 : kExtremes)
                for (int x2 : {INT_MIN, 0, 320, INT_MAX})
                    for (int y2 : {INT_MIN, 0, 240, INT_MAX})
                        ASSERT_TRUE(DrawsExactlyTheReference({viewport, x1, y1, x2, y2}));
}

int RandomCoordinate(std::mt19937 &rng)
{
    auto in = [&](long long low, long long high) {
        return int(std::uniform_int_distribution<long long>(low, high)(rng));
    };
    switch (in(0, 5)) {
    case 0:
        return in(-20, 660);
    case 1:
        return in(-5000, 5000);
    case 2:
        return in(-(1LL << 20), 1LL << 20);
    case 3:
        return kExtremes[in(0, sizeof kExtremes / sizeof kExtremes[0] - 1)];
    default:
        return in(INT_MIN, INT_MAX);
    }
}

ViewportSettings RandomViewport(std::mt19937 &rng)
{
    int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    int clip = std::uniform_int_distribution<int>(0, 1)(rng);
    if (kind < 5)
        return {0, 0, kScreenWidth - 1, kScreenHeight - 1, 1};
    if (kind < 8) {
        auto in = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(rng);
        };
        int left = in(-50, 650), top = in(-50, 490);
        return {left, top, left + in(-10, 300), top + in(-10, 300), clip};
    }
    return {RandomCoordinate(rng), RandomCoordinate(rng), RandomCoordinate(rng),
            RandomCoordinate(rng), clip};
}

// A line through a random point near the screen, with both ends pushed far out in opposite
// directions, so that long lines cross the visible part at every slope.
LineCase RandomCrossingLine(std::mt19937 &rng, const ViewportSettings &viewport)
{
    auto in = [&](long long low, long long high) {
        return std::uniform_int_distribution<long long>(low, high)(rng);
    };
    long long px = in(-10, 650) - viewport.left, py = in(-10, 490) - viewport.top;
    long long reach = 1LL << in(0, 31);
    long long dx = in(-reach, reach), dy = in(-reach, reach);
    auto clamp = [](long long value) {
        return int(std::min<long long>(std::max<long long>(value, INT_MIN), INT_MAX));
    };
    return {viewport, clamp(px - dx), clamp(py - dy), clamp(px + dx), clamp(py + dy)};
}

TEST_F(LineReference, RandomLinesAreTheReference)
{
    std::mt19937 rng(94021);
    for (int i = 0; i < 20000; i++) {
        ViewportSettings viewport = RandomViewport(rng);
        LineCase c = i % 2 ? RandomCrossingLine(rng, viewport)
                           : LineCase{viewport, RandomCoordinate(rng), RandomCoordinate(rng),
                                      RandomCoordinate(rng), RandomCoordinate(rng)};
        ASSERT_TRUE(DrawsExactlyTheReference(c)) << "case " << i;
    }
}

TEST_F(LineReference, ShortLinesOnTheScreenAreTheReference)
{
    // Every end point pair within a small square: all slopes and both directions.
    for (int x1 = 0; x1 < 9; x1++)
        for (int y1 = 0; y1 < 9; y1++)
            for (int x2 = 0; x2 < 9; x2++)
                for (int y2 = 0; y2 < 9; y2++)
                    ASSERT_TRUE(DrawsExactlyTheReference(
                        {{300, 200, 639, 479, 1}, x1 - 3, y1 - 3, x2 - 3, y2 - 3}));
}

#else

TEST(LineReference, NeedsA128BitIntegerType)
{
    GTEST_SKIP() << "no 128-bit integer type for the reference on this compiler";
}

#endif

} // namespace
