// Checks of the in-memory screen for the display tests: pixels of snapshots, text compared
// with the library's own rendering of it, and the bar area of a gauge.
#ifndef TESTS_DISPLAY_SCREEN_CHECK_H
#define TESTS_DISPLAY_SCREEN_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using Screen = std::vector<std::uint8_t>;

struct Box {
    int left, top, right, bottom; // inclusive screen coordinates
};

int PixelAt(const Screen &screen, int x, int y);
bool InBox(const Box &box, int x, int y);

// Text of n characters centred on (x, y) covers x-4n..x+4n-1, y-4..y+3; aligned by its
// left edge and top it covers x..x+8n-1, y..y+7.
Box CentredTextBox(int x, int y, const char *text);
Box TopLeftTextBox(int x, int y, const char *text);

// The text alone, drawn by the library on a cleared screen: this clears the screen being
// tested, so call it only after the snapshots are taken.
Screen RenderTextAlone(int x, int y, const char *text, int colour, bool centred);

// Whether the box of the text shows exactly the text on black, in the given colour.
testing::AssertionResult ShowsText(const Screen &actual, int x, int y, const char *text, int colour,
                                   bool centred);

// Whether the two screens agree inside the box; names a few differing pixels if not.
testing::AssertionResult SameInBox(const Screen &actual, const Screen &expected, const Box &box);
testing::AssertionResult SameScreen(const Screen &actual, const Screen &expected);

// Whether the gauge at screen (gx, gy) shows a bar of hpx pixels in colour and the value
// text centred on (55, 115 - hpx) in text_colour, with nothing else in columns 40..70 from
// row 5 down. Clears the screen (see RenderTextAlone).
testing::AssertionResult GaugeShows(const Screen &actual, int gx, int gy, int hpx, int colour,
                                    const char *text, int text_colour = 15);

// A fresh default screen on the in-memory backend, with an empty key script.
void OpenBlankScreen(void);

// Tests that draw on a fresh screen and leave the backend reset behind them.
class MemoryScreenTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
};

#endif
