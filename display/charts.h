// Chart panels of one fuzzy variable: frame and axes, the plot of a set, a value cursor.
// Each routine works in its own clipping viewport at screen position (x, y), which spans
// (x, y)-(x + 319, y + 150), and restores the caller's viewport before it returns.
#ifndef DISPLAY_CHARTS_H
#define DISPLAY_CHARTS_H

// Panel coordinates: the panel spans (0, 0)-(kPanelRight, kPanelBottom); the value cursor
// runs from column kPlotLeft (X[0]) to kPlotRight (X[4]), the axes from the base line
// kPlotBase up to row kAxisTop.
constexpr int kPanelRight = 319;
constexpr int kPanelBottom = 150;
constexpr int kPlotLeft = 32;
constexpr int kPlotRight = 288;
constexpr int kPlotBase = 130;
constexpr int kAxisTop = 25;

// Clears the panel and draws its title, three set labels, axes and grade labels.
void DrawSetPanel(int x, int y, const char *title, const char *label1, const char *label2,
                  const char *label3);
// Plots 256 samples of the set (X, A) in exclusive-or, so plotting it again removes it.
void PlotFuzzySet(int x, int y, const float *X, const float *A, int colour);
// Draws the vertical cursor at xo over the universe X in exclusive-or.
void DrawValueCursor(int x, int y, float xo, const float *X);
// The panel column of that cursor: 32 plus (xo - X[0]) / ((X[4] - X[0]) / 256), each
// quotient rounded to float and the second truncated, so X[4] lands on column 288.
int ValueCursorColumn(float xo, const float *X);

#endif
