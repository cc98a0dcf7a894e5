// Chart panels of one fuzzy variable: the frame with titles and axes, the sampled plot of a
// set and the value cursor, the latter two drawn in exclusive-or so that they can be removed.
#include "charts.h"

#include "fuzzy_engine.h"
#include "graphics.h"
#include "saved_viewport.h"
#include "screen_position.h"
#include "truncate.h"

// The plot has 256 columns and 100 rows per grade.
constexpr int kPlotTop = 30;
constexpr int kPlotSamples = 256;
constexpr float kPlotSteps = 256.0f;
constexpr float kGradeScale = 100.0f;

struct PanelText {
    int x, y;
};

struct PanelLine {
    int x1, y1, x2, y2;
};

struct GradeLabel {
    int x, y;
    const char *text;
};

static const PanelText kTitlePosition = {159, 10};
static const PanelText kSetLabelPositions[3] = {{60, 20}, {159, 20}, {259, 20}};
static const PanelLine kAxes[] = {
    {kPlotLeft, kPlotBase, kPlotLeft, kAxisTop},   // grade axis
    {kPlotLeft, kPlotBase, kPlotRight, kPlotBase}, // base line
    {kPlotRight, kPlotBase, kPlotRight, kAxisTop}, // right border
};
static const GradeLabel kGradeLabels[] = {
    {15, kPlotTop, "1.0"}, {15, (kPlotTop + kPlotBase) / 2, "0.5"}, {15, kPlotBase, "0"}};

static void SetPanelViewport(int x, int y)
{
    setviewport(x, y, OffsetPosition(x, kPanelRight), OffsetPosition(y, kPanelBottom), 1);
}

void DrawSetPanel(int x, int y, const char *title, const char *label1, const char *label2,
                  const char *label3)
{
    ViewportSettings saved;
    getviewsettings(&saved);
    SetPanelViewport(x, y);
    clearviewport();

    setcolor(15);
    settextjustify(kCentreText, kCentreText);
    outtextxy(kTitlePosition.x, kTitlePosition.y, title);
    const char *labels[3] = {label1, label2, label3};
    for (int i = 0; i < 3; i++)
        outtextxy(kSetLabelPositions[i].x, kSetLabelPositions[i].y, labels[i]);

    setcolor(14);
    for (const PanelLine &axis : kAxes)
        line(axis.x1, axis.y1, axis.x2, axis.y2);
    for (const GradeLabel &label : kGradeLabels)
        outtextxy(label.x, label.y, label.text);

    RestoreViewport(saved);
}

void PlotFuzzySet(int x, int y, const float *X, const float *A, int colour)
{
    ViewportSettings saved;
    getviewsettings(&saved);

    // Samples come from repeated float addition, so X[4] itself is never reached.
    float step = float((double(X[4]) - double(X[0])) / kPlotSteps);
    float g[kPlotSamples];
    float v = X[0];
    for (int i = 0; i < kPlotSamples; i++) {
        g[i] = GetMembership(v, X, A);
        v = float(double(step) + double(v));
    }

    SetPanelViewport(x, y);
    setwritemode(kXorMode);
    setcolor(colour);
    for (int i = 0; i < kPlotSamples; i++) {
        if (g[i] > 0) {
            // The product stays wide: a grade of 0.44999999 must land on row 86, not 85.
            int yy = kPlotBase - TruncateTo16Bit(double(g[i]) * double(kGradeScale));
            line(kPlotLeft + i, yy, kPlotLeft + i, yy);
        }
    }
    setwritemode(kCopyMode);
    RestoreViewport(saved);
}

int ValueCursorColumn(float xo, const float *X)
{
    float step = float((double(X[4]) - double(X[0])) / kPlotSteps);
    float p = float((double(xo) - double(X[0])) / double(step));
    return TruncateTo16Bit(p) + kPlotLeft;
}

void DrawValueCursor(int x, int y, float xo, const float *X)
{
    ViewportSettings saved;
    getviewsettings(&saved);

    int column = ValueCursorColumn(xo, X);

    SetPanelViewport(x, y);
    setwritemode(kXorMode);
    setcolor(15);
    line(column, kPlotBase, column, kPlotTop);
    setwritemode(kCopyMode);
    RestoreViewport(saved);
}
