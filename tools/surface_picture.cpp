// Drawing of the control-surface picture: the banded map, its contour, the axes and the legend.
#include "surface_picture.h"

#include <cmath>
#include <cstdio>

#include "graphics.h"

// Band colours from 400 rpm upwards, cold to hot; the controller's speeds lie in 458..1042.
static const int kBandColours[] = {1, 9, 3, 10, 14, 12, 4};
constexpr int kBandCount = sizeof kBandColours / sizeof kBandColours[0];
constexpr int kFirstBandRpm = 400;

constexpr int kTextColour = 15;
constexpr int kFrameColour = 7;
constexpr int kGlyph = 8;
constexpr int kMapSize = kSurfacePoints * kSurfaceCellSize;
constexpr int kMapRight = kSurfaceMapLeft + kMapSize - 1;
// With 81 cells of 5 pixels the map is 405 pixels wide and high, so its last column is 476 and its
// last row 444, both inclusive.
constexpr int kMapBottom = kSurfaceMapTop + kMapSize - 1;
constexpr int kLabelStep = 10; // grid points between axis labels
constexpr int kFirstTemperature = 40;
constexpr int kFirstHumidity = 20;
constexpr int kLegendLeft = 492;
constexpr int kLegendTop = 56;
constexpr int kLegendRowHeight = 20;

// The degree sign, in the 8 x 8 font's style (bit 7 is the leftmost column).
static const unsigned char kDegreeRows[kGlyph] = {0x30, 0x48, 0x48, 0x30, 0, 0, 0, 0};

static int BandIndex(float rpm)
{
    // 750 rpm gives 7 - 4 = band 3. Speeds outside the table are clamped to the end bands, so 399
    // rpm (-1) becomes band 0 and 1150 rpm (7) becomes band 6, and the index stays within
    // kBandColours.
    int band = int(std::floor(rpm / kSurfaceBandRpm)) - kFirstBandRpm / kSurfaceBandRpm;
    return band < 0 ? 0 : band >= kBandCount ? kBandCount - 1 : band;
}

int SurfaceBandColour(float rpm)
{
    return kBandColours[BandIndex(rpm)];
}

static void DrawCells(const SurfaceSpeeds &speeds)
{
    for (int t = 0; t < kSurfacePoints; t++) {
        for (int h = 0; h < kSurfacePoints; h++) {
            int left = SurfaceCellLeft(t), top = SurfaceCellTop(h);
            setfillstyle(kSolidFill, SurfaceBandColour(speeds[t][h]));
            // The corners of bar are inclusive, hence the - 1: the cell of t = 0, h = 0 covers
            // 72..76 by 440..444 and does not run into its neighbours.
            bar(left, top, left + kSurfaceCellSize - 1, top + kSurfaceCellSize - 1);
        }
    }
}

static bool BelowContour(const SurfaceSpeeds &speeds, int t, int h)
{
    // A point outside the grid counts as not below, so no contour is drawn along the border of the
    // map. The range tests must come before the array access, since DrawContour asks for indices
    // -1 and kSurfacePoints.
    return t >= 0 && t < kSurfacePoints && h >= 0 && h < kSurfacePoints &&
           speeds[t][h] < kSurfaceContourRpm;
}

static void DrawContour(const SurfaceSpeeds &speeds)
{
    setcolor(kSurfaceContourColour);
    const int last = kSurfaceCellSize - 1;
    for (int t = 0; t < kSurfacePoints; t++) {
        for (int h = 0; h < kSurfacePoints; h++) {
            if (BelowContour(speeds, t, h))
                continue;
            // The lines lie on the outermost pixels of the higher cell itself, so the lower
            // neighbour keeps all its pixels.
            int l = SurfaceCellLeft(t), top = SurfaceCellTop(h), r = l + last, b = top + last;
            if (BelowContour(speeds, t - 1, h))
                line(l, top, l, b);
            if (BelowContour(speeds, t + 1, h))
                line(r, top, r, b);
            // Humidity grows upwards while y grows downwards, so the neighbour h + 1 touches the
            // top edge and h - 1 the bottom one.
            if (BelowContour(speeds, t, h + 1))
                line(l, top, r, top);
            if (BelowContour(speeds, t, h - 1))
                line(l, b, r, b);
        }
    }
}

static void DrawText(int x, int y, int horizontal, int vertical, const char *text)
{
    // Justification is set on every call, so no caller depends on an earlier one. The colour is
    // not set here: the caller must have chosen it with setcolor.
    settextjustify(horizontal, vertical);
    outtextxy(x, y, text);
}

static void DrawDegreeSign(int left, int top)
{
    // The mask moves from bit 7 to bit 0 as the column grows: 0x30 sets columns 2 and 3 of the top
    // row.
    for (int row = 0; row < kGlyph; row++)
        for (int column = 0; column < kGlyph; column++)
            if (kDegreeRows[row] & (0x80 >> column))
                putpixel(left + column, top + row, kTextColour);
}

static void DrawAxes(void)
{
    char text[16];
    setcolor(kFrameColour);
    // One pixel outside the map on each side, so the frame covers no cell.
    rectangle(kSurfaceMapLeft - 1, kSurfaceMapTop - 1, kMapRight + 1, kMapBottom + 1);
    // Index 80 is the last grid point and a multiple of the step, so both ends of each axis get a
    // label: 40..120 and 20..100.
    for (int i = 0; i < kSurfacePoints; i += kLabelStep) {
        int x = SurfaceCellLeft(i) + kSurfaceCellSize / 2;
        int y = SurfaceCellTop(i) + kSurfaceCellSize / 2;
        setcolor(kFrameColour);
        line(x, kMapBottom + 2, x, kMapBottom + 4);
        line(kSurfaceMapLeft - 4, y, kSurfaceMapLeft - 2, y);
        // The loop ends with the text colour set, which the axis titles below rely on.
        setcolor(kTextColour);
        std::snprintf(text, sizeof text, "%d", kFirstTemperature + i);
        DrawText(x, kMapBottom + 7, kCentreText, kTopText, text);
        std::snprintf(text, sizeof text, "%d", kFirstHumidity + i);
        DrawText(kSurfaceMapLeft - 7, y, kRightText, kCentreText, text);
    }

    // "Temperature (°F)", centred under the map.
    const char before[] = "Temperature (", after[] = "F)";
    // Counted in characters without the terminating zeros, plus one for the degree sign: 13 + 1 +
    // 2 = 16, or 128 pixels.
    int length = int(sizeof before - 1) + 1 + int(sizeof after - 1);
    int left = (kSurfaceMapLeft + kMapRight + 1) / 2 - length * kGlyph / 2;
    int top = kMapBottom + 21;
    DrawText(left, top, kLeftText, kTopText, before);
    DrawDegreeSign(left + int(sizeof before - 1) * kGlyph, top);
    // Here sizeof includes the terminating zero, and that extra character skips the cell taken by
    // the degree sign.
    DrawText(left + int(sizeof before) * kGlyph, top, kLeftText, kTopText, after);
    DrawText(8, kSurfaceMapTop - 16, kLeftText, kTopText, "Humidity (%)");
}

static void DrawLegend(void)
{
    char text[24];
    setcolor(kTextColour);
    DrawText(kLegendLeft, kSurfaceMapTop, kLeftText, kTopText, "Fan speed (rpm)");
    // The hottest band comes first, at kLegendTop, and the coldest last, 6 * 20 = 120 pixels
    // lower.
    for (int band = kBandCount - 1; band >= 0; band--) {
        int top = kLegendTop + (kBandCount - 1 - band) * kLegendRowHeight;
        int from = kFirstBandRpm + band * kSurfaceBandRpm;
        setfillstyle(kSolidFill, kBandColours[band]);
        bar(kLegendLeft, top, kLegendLeft + 15, top + 11);
        std::snprintf(text, sizeof text, "%d-%d", from, from + kSurfaceBandRpm);
        DrawText(kLegendLeft + 22, top + 2, kLeftText, kTopText, text);
    }
    int top = kLegendTop + kBandCount * kLegendRowHeight + 4;
    setcolor(kSurfaceContourColour);
    // Two rows, at the middle of the 8-pixel text that starts at top + 2.
    line(kLegendLeft, top + 5, kLegendLeft + 15, top + 5);
    line(kLegendLeft, top + 6, kLegendLeft + 15, top + 6);
    setcolor(kTextColour);
    std::snprintf(text, sizeof text, "%d contour", int(kSurfaceContourRpm));
    DrawText(kLegendLeft + 22, top + 2, kLeftText, kTopText, text);
}

void DrawControlSurface(const SurfaceSpeeds &speeds)
{
    cleardevice();
    // The order matters: the cells are filled rectangles and would paint over the contour if drawn
    // after it.
    DrawCells(speeds);
    DrawContour(speeds);
    DrawAxes();
    DrawLegend();
    setcolor(kTextColour);
    DrawText(kScreenWidth / 2, 8, kCentreText, kTopText,
             "Control surface: fan speed by temperature and humidity");
}
