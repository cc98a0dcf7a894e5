// Vertical bar gauges: the frame with its label and percent scale, and the bar with the
// value written just above it.
#include "gauges.h"

#include <cstdio>

#include "graphics.h"
#include "saved_viewport.h"
#include "screen_position.h"
#include "truncate.h"

// The bar spans columns 40..70 above row 125.
constexpr int kBarLeft = 40;
constexpr int kBarRight = 70;
constexpr int kBarBase = 125;
constexpr int kBarClearTop = 5;
constexpr int kValueTextX = 55;
constexpr int kValueTextAbove = 10;
constexpr float kGaugeSteps = 100.0f;

struct GaugeText {
    int x, y;
    const char *text;
};

static const GaugeText kScale[] = {
    {20, 25, "100%"}, {20, 50, " 75%"}, {20, 75, " 50%"}, {20, 100, " 25%"}, {20, 125, "  0%"},
};
static const int kLabelX = 40;
static const int kLabelY = 140;

static void SetGaugeViewport(int x, int y)
{
    setviewport(x, y, OffsetPosition(x, kGaugeRight), OffsetPosition(y, kGaugeBottom), 1);
}

void DrawGaugeFrame(int x, int y, const char *label)
{
    ViewportSettings saved;
    getviewsettings(&saved);
    SetGaugeViewport(x, y);
    clearviewport();

    setcolor(12);
    rectangle(0, 0, kGaugeRight, kGaugeBottom);
    setcolor(15);
    settextjustify(kCentreText, kCentreText);
    outtextxy(kLabelX, kLabelY, label);
    for (const GaugeText &mark : kScale)
        outtextxy(mark.x, mark.y, mark.text);

    RestoreViewport(saved);
}

void DrawGaugeValue(int x, int y, float xo, const float *X, int colour)
{
    ViewportSettings saved;
    getviewsettings(&saved);

    float scale = float((double(X[4]) - double(X[0])) / kGaugeSteps);
    float p = float((double(xo) - double(X[0])) / double(scale));
    int hpx = TruncateTo16Bit(p);

    SetGaugeViewport(x, y);
    // Clearing the column above the new top removes the old bar and the old value text.
    setfillstyle(kSolidFill, 0);
    bar(kBarLeft, kBarClearTop, kBarRight, kBarBase - hpx);
    setfillstyle(kSolidFill, colour);
    bar(kBarLeft, kBarBase, kBarRight, kBarBase - hpx);

    // The text keeps the colour and justification that the previous drawing left.
    char text[8];
    std::snprintf(text, sizeof text, "%d", TruncateTo16Bit(xo));
    outtextxy(kValueTextX, kBarBase - kValueTextAbove - hpx, text);

    RestoreViewport(saved);
}
