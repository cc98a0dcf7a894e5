// Chart panels of one fuzzy variable: frame and axes, the plot of a set, a value cursor.
// Each routine works in its own clipping viewport at screen position (x, y), which spans
// (x, y)-(x + 319, y + 150), and restores the caller's viewport before it returns.
#ifndef DISPLAY_CHARTS_H
#define DISPLAY_CHARTS_H

// Clears the panel and draws its title, three set labels, axes and grade labels.
void DrawSetPanel(int x, int y, const char *title, const char *label1, const char *label2,
                  const char *label3);
// Plots 256 samples of the set (X, A) in exclusive-or, so plotting it again removes it.
void PlotFuzzySet(int x, int y, const float *X, const float *A, int colour);
// Draws the vertical cursor at xo over the universe X in exclusive-or.
void DrawValueCursor(int x, int y, float xo, const float *X);

#endif
