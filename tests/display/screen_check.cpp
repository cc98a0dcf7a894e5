// Checks of the in-memory screen for the display tests.
#include "screen_check.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "graphics.h"
#include "memory_backend.h"

int PixelAt(const Screen &screen, int x, int y)
{
    // at() checks only the combined index. An x equal to kScreenWidth would read the first pixel
    // of the next row, so callers keep x within the row.
    return screen.at(std::size_t(y) * kScreenWidth + std::size_t(x));
}

bool InBox(const Box &box, int x, int y)
{
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

Box CentredTextBox(int x, int y, const char *text)
{
    int n = int(std::strlen(text));
    // Characters are 8 by 8 pixels and both edges belong to the box: five characters centred on x
    // = 100 cover columns 80 to 119.
    return {x - 4 * n, y - 4, x + 4 * n - 1, y + 3};
}

Box TopLeftTextBox(int x, int y, const char *text)
{
    int n = int(std::strlen(text));
    return {x, y, x + 8 * n - 1, y + 7};
}

Screen RenderTextAlone(int x, int y, const char *text, int colour, bool centred)
{
    // The device is cleared and its write mode, colour and justification are changed without being
    // put back, so a caller must take the snapshot it wants to judge before calling this.
    cleardevice();
    setwritemode(kCopyMode);
    setcolor(colour);
    if (centred)
        settextjustify(kCentreText, kCentreText);
    else
        settextjustify(kLeftText, kTopText);
    outtextxy(x, y, text);
    return MemoryScreenSnapshot();
}

static Box ClipToScreen(const Box &box)
{
    // A box wholly off the screen comes out with an edge past its opposite one, so the loops over
    // it compare nothing.
    return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, kScreenWidth - 1),
            std::min(box.bottom, kScreenHeight - 1)};
}

testing::AssertionResult SameInBox(const Screen &actual, const Screen &expected, const Box &box)
{
    Box area = ClipToScreen(box);
    int differing = 0;
    std::ostringstream detail;
    for (int y = area.top; y <= area.bottom; y++) {
        for (int x = area.left; x <= area.right; x++) {
            int a = PixelAt(actual, x, y), e = PixelAt(expected, x, y);
            if (a == e)
                continue;
            // Only the first eight differing pixels are spelled out, while the count goes on, so a
            // wholly wrong picture still gives a readable message.
            if (differing < 8)
                detail << " (" << x << "," << y << ") is " << a << " not " << e << ";";
            differing++;
        }
    }
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << differing << " pixels differ in (" << box.left << "," << box.top << ")-(" << box.right
           << "," << box.bottom << "):" << detail.str();
}

testing::AssertionResult SameScreen(const Screen &actual, const Screen &expected)
{
    return SameInBox(actual, expected, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
}

testing::AssertionResult ShowsText(const Screen &actual, int x, int y, const char *text, int colour,
                                   bool centred)
{
    Screen alone = RenderTextAlone(x, y, text, colour, centred);
    Box box = centred ? CentredTextBox(x, y, text) : TopLeftTextBox(x, y, text);
    testing::AssertionResult same = SameInBox(actual, alone, box);
    // An AssertionResult converts to bool; on failure the pixel report is wrapped so that it names
    // the text looked for.
    if (!same)
        return testing::AssertionFailure() << "text \"" << text << "\": " << same.message();
    return same;
}

testing::AssertionResult GaugeShows(const Screen &actual, int gx, int gy, int hpx, int colour,
                                    const char *text, int text_colour)
{
    Screen alone = RenderTextAlone(gx + 55, gy + 115 - hpx, text, text_colour, true);
    Box text_box = CentredTextBox(gx + 55, gy + 115 - hpx, text);
    Box bar = {gx + 40, gy + 125 - hpx, gx + 70, gy + 125};
    // The expected picture starts out black, so any stray pixel in the compared columns counts as
    // a difference.
    Screen expected(actual.size(), 0);
    for (int y = gy + 5; y <= gy + 125; y++) {
        for (int x = gx + 40; x <= gx + 70; x++) {
            std::size_t i = std::size_t(y) * kScreenWidth + std::size_t(x);
            // The bar is tested first, so it wins wherever it and the text box would overlap.
            if (InBox(bar, x, y))
                expected[i] = std::uint8_t(colour);
            else if (InBox(text_box, x, y))
                expected[i] = alone[i];
        }
    }
    // This covers only columns 40 to 70 of the gauge; longer text reaches beyond them and is
    // checked in full by ShowsText at the end.
    testing::AssertionResult bar_area =
        SameInBox(actual, expected, {gx + 40, gy + 5, gx + 70, gy + 125});
    if (!bar_area)
        return testing::AssertionFailure()
               << "gauge at (" << gx << "," << gy << ") with bar " << hpx << " and text \"" << text
               << "\": " << bar_area.message();
    return ShowsText(actual, gx + 55, gy + 115 - hpx, text, text_colour, true);
}

void OpenBlankScreen(void)
{
    closegraph();
    MemoryResetBackend();
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    // A fatal failure here returns from this function alone, but GoogleTest then skips the body of
    // a test whose SetUp called it.
    ASSERT_EQ(graphresult(), kGraphicsOk);
}

void MemoryScreenTest::SetUp()
{
    OpenBlankScreen();
}

void MemoryScreenTest::TearDown()
{
    closegraph();
    MemoryResetBackend();
}
