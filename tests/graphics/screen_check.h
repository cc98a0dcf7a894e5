// Test helpers for the graphics library: a freshly opened screen per test, and checks of
// rectangles of the screen against expected palette indices.
#ifndef TESTS_GRAPHICS_SCREEN_CHECK_H
#define TESTS_GRAPHICS_SCREEN_CHECK_H

#include "backend.h"
#include "graphics.h"
#include "memory_backend.h"

#include <gtest/gtest.h>

#include <functional>

constexpr ScreenRect kWholeScreen = {0, 0, kScreenWidth - 1, kScreenHeight - 1};

// Opens the screen on the memory backend before each test and closes it after.
class ScreenTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        MemoryResetBackend();
        int driver = VGA, mode = VGAHI;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), kGraphicsOk);
    }
    void TearDown() override
    {
        closegraph();
        MemoryResetBackend();
    }
};

// Fills a screen rectangle with one index, whatever the current viewport; leaves the fill
// style solid in that index.
inline void PaintScreenRect(const ScreenRect &rect, int index)
{
    ViewportSettings saved;
    getviewsettings(&saved);
    setviewport(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
    setfillstyle(kSolidFill, index);
    bar(rect.left, rect.top, rect.right, rect.bottom);
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
}

inline bool InRect(const ScreenRect &rect, int x, int y)
{
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

// Checks every screen pixel against the expected index for its position and names the
// first one that differs.
inline testing::AssertionResult ScreenMatches(const std::function<int(int x, int y)> &expected,
                                              const ScreenRect &where = kWholeScreen)
{
    for (int y = where.top; y <= where.bottom; y++) {
        for (int x = where.left; x <= where.right; x++) {
            int want = expected(x, y);
            int got = MemoryScreenPixel(x, y);
            if (got != want)
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want;
        }
    }
    return testing::AssertionSuccess();
}

// Every pixel inside the rectangle is `inside`, every other pixel of the screen `outside`.
inline testing::AssertionResult OnlyRectIs(const ScreenRect &rect, int inside, int outside)
{
    return ScreenMatches([&](int x, int y) { return InRect(rect, x, y) ? inside : outside; });
}

inline bool SameRect(const ScreenRect &a, const ScreenRect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream &operator<<(std::ostream &out, const ScreenRect &rect)
{
    return out << "(" << rect.left << ", " << rect.top << ")-(" << rect.right << ", " << rect.bottom
               << ")";
}

#endif
