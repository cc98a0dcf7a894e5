// Checks of the in-memory screen for the tests: a freshly opened screen per test, and the
// screen or a snapshot of it compared with expected palette indices, rectangles and texts.
#ifndef TESTS_SCREEN_CHECK_H
#define TESTS_SCREEN_CHECK_H

#include "backend.h"
#include "graphics.h"
#include "memory_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

// kScreenWidth * kScreenHeight palette indices, row by row, as MemoryScreenSnapshot gives them.
using Screen = std::vector<std::uint8_t>;

constexpr ScreenRect kWholeScreen = {0, 0, kScreenWidth - 1, kScreenHeight - 1};

int PixelAt(const Screen &screen, int x, int y);
bool InRect(const ScreenRect &rect, int x, int y);
bool SameRect(const ScreenRect &a, const ScreenRect &b);
std::ostream &operator<<(std::ostream &out, const ScreenRect &rect);

// A fresh default screen on the in-memory backend, with an empty key script.
void OpenBlankScreen(void);

// Opens a blank screen before each test and closes it and resets the backend after.
class ScreenTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
};

// Fills a screen rectangle with one index, whatever the current viewport; leaves the fill
// style solid in that index.
void PaintScreenRect(const ScreenRect &rect, int index);

// Whether the two screens agree inside the rectangle; names a few differing pixels if not.
testing::AssertionResult SameInRect(const Screen &actual, const Screen &expected,
                                    const ScreenRect &rect);
testing::AssertionResult SameScreen(const Screen &actual, const Screen &expected);

// Whether every pixel of the current screen inside `where` has the index expected for it.
testing::AssertionResult ScreenMatches(const std::function<int(int x, int y)> &expected,
                                       const ScreenRect &where = kWholeScreen);

// Every pixel inside the rectangle is `inside`, every other pixel of the screen `outside`.
testing::AssertionResult OnlyRectIs(const ScreenRect &rect, int inside, int outside);

// Text of n characters centred on (x, y) covers x-4n..x+4n-1, y-4..y+3; aligned by its
// left edge and top it covers x..x+8n-1, y..y+7.
ScreenRect CentredTextBox(int x, int y, const char *text);
ScreenRect TopLeftTextBox(int x, int y, const char *text);

// The text alone, drawn by the library on a cleared screen: this clears the screen being
// tested, so call it only after the snapshots are taken.
Screen RenderTextAlone(int x, int y, const char *text, int colour, bool centred);

// Whether the box of the text shows exactly the text on black, in the given colour. Clears
// the screen (see RenderTextAlone).
testing::AssertionResult ShowsText(const Screen &actual, int x, int y, const char *text, int colour,
                                   bool centred);

#endif
