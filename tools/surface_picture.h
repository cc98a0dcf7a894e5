// The controller's control surface as a picture on the 640 x 480 screen: one square cell per
// point of a one-unit grid, temperature across (40 F at the left) and humidity up (20 % at the
// bottom), coloured by 100-rpm band, with the 750 rpm contour, axes and a legend.
#ifndef TOOLS_SURFACE_PICTURE_H
#define TOOLS_SURFACE_PICTURE_H

// Grid points per axis: 40..120 F and 20..100 % in steps of 1.
constexpr int kSurfacePoints = 81;
constexpr int kSurfaceCellSize = 5;
constexpr int kSurfaceMapLeft = 72;
constexpr int kSurfaceMapTop = 40;

// Width of a colour band, and the speed whose contour is drawn.
constexpr int kSurfaceBandRpm = 100;
constexpr float kSurfaceContourRpm = 750.0f;
// Colour of the contour: a 1-pixel line on the edges of the cells at or above the contour
// speed that face a cell below it. Cell centres always keep their band's colour.
constexpr int kSurfaceContourColour = 13;

// Fan speeds (rpm) by temperature index (0 = 40 F) and humidity index (0 = 20 %).
using SurfaceSpeeds = float[kSurfacePoints][kSurfacePoints];

// Screen position of the top-left pixel of a point's cell.
inline int SurfaceCellLeft(int temperature_index)
{
    return kSurfaceMapLeft + temperature_index * kSurfaceCellSize;
}
inline int SurfaceCellTop(int humidity_index)
{
    return kSurfaceMapTop + (kSurfacePoints - 1 - humidity_index) * kSurfaceCellSize;
}

// Palette index of the band that a fan speed falls in: 400..499 rpm, 500..599 rpm, ...
int SurfaceBandColour(float rpm);

// Draws the whole picture on the open screen.
void DrawControlSurface(const SurfaceSpeeds &speeds);

#endif
