// The one screen of the graphics core and its drawing state, shared by the core's files:
// pixel writes go through here so that clipping and change tracking are done in one place.
#ifndef GRAPHICS_SCREEN_STATE_H
#define GRAPHICS_SCREEN_STATE_H

#include "backend.h"
#include "graphics.h"

#include <cstdint>

constexpr int kMessageSize = 256;

// What the drawing calls draw with; initgraph puts back kDefaultDrawingState.
struct DrawingState {
    ViewportSettings viewport;
    int colour;
    int fill_pattern;
    int fill_colour;
    int write_mode;
    int text_horizontal;
    int text_vertical;
};

// The whole screen as viewport with clipping, colour 15 on black, solid fill in 15, text
// left and top, copy mode.
constexpr DrawingState kDefaultDrawingState = {{0, 0, kScreenWidth - 1, kScreenHeight - 1, 1},
                                               15,
                                               kSolidFill,
                                               15,
                                               kCopyMode,
                                               kLeftText,
                                               kTopText};

struct ScreenState {
    std::uint8_t pixels[kScreenHeight][kScreenWidth]; // palette indices 0..15
    DrawingState drawing;
    int result;                 // kept for graphresult()
    char message[kMessageSize]; // the text of grapherrormsg(kGraphicsNoDisplay)
    ScreenRect dirty;           // screen pixels written since the last present
    bool dirty_any;
    bool open;
};

extern ScreenState g_screen;

// Drawing state back to the default one (viewport, colours, modes); pixels untouched.
void ResetDrawingState(void);

// The screen rectangle that drawing may touch: the viewport cut to the screen with clip on,
// the whole screen with clip off. False if nothing of it is on the screen.
bool DrawableArea(ScreenRect *area);

// Writes one pixel at screen (x, y), which must lie in the drawable area, and tracks it.
void WriteScreenPixel(int x, int y, int colour, int mode);
// Writes one pixel at viewport-relative (x, y) if it is inside the drawable area.
void PlotPixel(long long x, long long y, int colour, int mode);
// The same within an area from DrawableArea, for callers that plot many pixels at once.
void PlotPixelIn(const ScreenRect &area, long long x, long long y, int colour, int mode);
// Fills the part of the screen rectangle that lies in the given area, in copy mode.
void FillScreenRect(const ScreenRect &rect, const ScreenRect &area, int colour);

// Shows everything written since the last present, if anything was.
void PresentChanges(void);

// Empties the core's key queue.
void ResetKeyQueue(void);

#endif
