// Checks of the in-memory screen for the tests.
#include "screen_check.h"

#include <algorithm>
#include <cstring>
#include <sstream>

// Drives the graphics library on its in-memory backend and compares the resulting palette indices.
// The pixel checks all end in SameInRect, which compares two snapshots inside a rectangle;
// ScreenMatches builds the second one from a function, ShowsText from a fresh rendering. The
// library's state is global, so ScreenTest opens and closes the screen around each test.
static std::size_t PixelIndex(int x, int y)
{
    return std::size_t(y) * kScreenWidth + std::size_t(x);
}

// x must lie within the row: at() checks only the combined index, so x = kScreenWidth on any row
// but the last reads the first pixel of the next one.
int PixelAt(const Screen &screen, int x, int y)
{
    return screen.at(PixelIndex(x, y));
}

bool InRect(const ScreenRect &rect, int x, int y)
{
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

bool SameRect(const ScreenRect &a, const ScreenRect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::ostream &operator<<(std::ostream &out, const ScreenRect &rect)
{
    return out << "(" << rect.left << ", " << rect.top << ")-(" << rect.right << ", " << rect.bottom
               << ")";
}

void OpenBlankScreen(void)
{
    closegraph();
    MemoryResetBackend();
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    // A failure here returns only from this function; when it was called from SetUp, GoogleTest
    // then skips the test body.
    ASSERT_EQ(graphresult(), kGraphicsOk);
}

void ScreenTest::SetUp()
{
    OpenBlankScreen();
}

void ScreenTest::TearDown()
{
    closegraph();
    MemoryResetBackend();
}

void PaintScreenRect(const ScreenRect &rect, int index)
{
    ViewportSettings saved;
    getviewsettings(&saved);
    // bar takes viewport coordinates, so the viewport covers the whole screen while painting and
    // is put back afterwards.
    setviewport(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
    setfillstyle(kSolidFill, index);
    bar(rect.left, rect.top, rect.right, rect.bottom);
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
}

// A rectangle entirely off the screen comes out with right below left or bottom below top, so
// loops over it do nothing and SameInRect reports success.
static ScreenRect ClipToScreen(const ScreenRect &rect)
{
    return {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, kScreenWidth - 1),
            std::min(rect.bottom, kScreenHeight - 1)};
}

testing::AssertionResult SameInRect(const Screen &actual, const Screen &expected,
                                    const ScreenRect &rect)
{
    ScreenRect area = ClipToScreen(rect);
    int differing = 0;
    std::ostringstream detail;
    for (int y = area.top; y <= area.bottom; y++) {
        for (int x = area.left; x <= area.right; x++) {
            int a = PixelAt(actual, x, y), e = PixelAt(expected, x, y);
            if (a == e)
                continue;
            // Only the first eight differences are spelled out; the count goes on to the total.
            if (differing < 8)
                detail << " (" << x << "," << y << ") is " << a << " not " << e << ";";
            differing++;
        }
    }
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << differing << " pixels differ in " << rect << ":" << detail.str();
}

testing::AssertionResult SameScreen(const Screen &actual, const Screen &expected)
{
    return SameInRect(actual, expected, kWholeScreen);
}

testing::AssertionResult ScreenMatches(const std::function<int(int x, int y)> &expected,
                                       const ScreenRect &where)
{
    Screen actual = MemoryScreenSnapshot();
    // Starting from a copy makes the pixels outside the area agree, so only the area is tested.
    Screen wanted = actual;
    ScreenRect area = ClipToScreen(where);
    for (int y = area.top; y <= area.bottom; y++)
        for (int x = area.left; x <= area.right; x++)
            wanted[PixelIndex(x, y)] = std::uint8_t(expected(x, y));
    return SameInRect(actual, wanted, area);
}

testing::AssertionResult OnlyRectIs(const ScreenRect &rect, int inside, int outside)
{
    return ScreenMatches([&](int x, int y) { return InRect(rect, x, y) ? inside : outside; });
}

ScreenRect CentredTextBox(int x, int y, const char *text)
{
    int n = int(std::strlen(text));
    // Three characters at (100, 50) cover columns 100 - 12 = 88 to 111 and rows 46 to 53.
    return {x - 4 * n, y - 4, x + 4 * n - 1, y + 3};
}

ScreenRect TopLeftTextBox(int x, int y, const char *text)
{
    int n = int(std::strlen(text));
    return {x, y, x + 8 * n - 1, y + 7};
}

Screen RenderTextAlone(int x, int y, const char *text, int colour, bool centred)
{
    cleardevice();
    // Write mode, colour and justification are set here because earlier drawing may have changed
    // them, and they stay set afterwards.
    setwritemode(kCopyMode);
    setcolor(colour);
    if (centred)
        settextjustify(kCentreText, kCentreText);
    else
        settextjustify(kLeftText, kTopText);
    outtextxy(x, y, text);
    return MemoryScreenSnapshot();
}

testing::AssertionResult ShowsText(const Screen &actual, int x, int y, const char *text, int colour,
                                   bool centred)
{
    Screen alone = RenderTextAlone(x, y, text, colour, centred);
    ScreenRect box = centred ? CentredTextBox(x, y, text) : TopLeftTextBox(x, y, text);
    testing::AssertionResult same = SameInRect(actual, alone, box);
    if (!same)
        return testing::AssertionFailure() << "text \"" << text << "\": " << same.message();
    return same;
}
