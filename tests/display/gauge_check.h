// Check of what one of TARVELO's bar gauges shows on the in-memory screen.
#ifndef TESTS_DISPLAY_GAUGE_CHECK_H
#define TESTS_DISPLAY_GAUGE_CHECK_H

#include "screen_check.h"

// Whether the gauge at screen (gx, gy) shows a bar of hpx pixels in colour and the value
// text centred on (55, 115 - hpx) in text_colour, with nothing else in columns 40..70 from
// row 5 down. Clears the screen (see RenderTextAlone).
testing::AssertionResult GaugeShows(const Screen &actual, int gx, int gy, int hpx, int colour,
                                    const char *text, int text_colour = 15);

#endif
