// Vertical bar gauges: a frame with scale, and a bar with its value text. The gauge at
// screen position (x, y) spans (x, y)-(x + 80, y + 145).
#ifndef DISPLAY_GAUGES_H
#define DISPLAY_GAUGES_H

constexpr int kGaugeRight = 80;
constexpr int kGaugeBottom = 145;

// Clears the gauge and draws its outline, label and scale.
void DrawGaugeFrame(int x, int y, const char *label);
// Draws the bar for xo over the universe X, removing the old bar and value text.
void DrawGaugeValue(int x, int y, float xo, const float *X, int colour);

#endif
