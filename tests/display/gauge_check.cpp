// Check of what one of TARVELO's bar gauges shows.
#include "gauge_check.h"

testing::AssertionResult GaugeShows(const Screen &actual, int gx, int gy, int hpx, int colour,
                                    const char *text, int text_colour)
{
    // Drawing the text clears the live screen, so actual has to be a snapshot taken earlier.
    Screen alone = RenderTextAlone(gx + 55, gy + 115 - hpx, text, text_colour, true);
    ScreenRect text_box = CentredTextBox(gx + 55, gy + 115 - hpx, text);
    // Both ends count: with hpx 100 the bar covers rows gy + 25 to gy + 125, which is 101 rows.
    ScreenRect bar = {gx + 40, gy + 125 - hpx, gx + 70, gy + 125};
    Screen expected(actual.size(), 0);
    for (int y = gy + 5; y <= gy + 125; y++) {
        for (int x = gx + 40; x <= gx + 70; x++) {
            std::size_t i = std::size_t(y) * kScreenWidth + std::size_t(x);
            if (InRect(bar, x, y))
                expected[i] = std::uint8_t(colour);
            else if (InRect(text_box, x, y))
                expected[i] = alone[i];
        }
    }
    testing::AssertionResult bar_area =
        SameInRect(actual, expected, {gx + 40, gy + 5, gx + 70, gy + 125});
    if (!bar_area)
        return testing::AssertionFailure()
               << "gauge at (" << gx << "," << gy << ") with bar " << hpx << " and text \"" << text
               << "\": " << bar_area.message();
    // Five characters span gx + 35 to gx + 74, wider than the columns compared so far, so the
    // whole text is checked once more.
    return ShowsText(actual, gx + 55, gy + 115 - hpx, text, text_colour, true);
}
