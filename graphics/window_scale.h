// Where the 640 x 480 screen sits in a desktop window: a whole number of window pixels per
// screen pixel, centred, and which window pixels a changed screen rectangle covers.
#ifndef GRAPHICS_WINDOW_SCALE_H
#define GRAPHICS_WINDOW_SCALE_H

#include "backend.h"

struct WindowPlacement {
    int scale;     // window pixels per screen pixel in each direction, at least 1
    int left, top; // window position of screen pixel (0, 0); negative in a too small window
};

// A rectangle of window pixels, as SDL and most window systems count them.
struct WindowArea {
    int x, y, width, height;
};

// Scale of a new window: the largest whole multiple of the screen whose client area plus
// the window borders fits in the usable area of the display, at least 1.
int InitialWindowScale(int usable_width, int usable_height, int border_width, int border_height);

// The window manager's frame around the client area, in pixels on each side.
struct WindowBorders {
    int top, left, bottom, right;
};

// A rectangle of the desktop, such as a display's usable area.
struct DesktopArea {
    int x, y, width, height;
};

// Desktop position of the client area that centres the framed window in the usable area;
// a frame larger than the area keeps its top-left corner, and so its title bar, inside.
void FramedWindowPosition(const DesktopArea &usable, int client_width, int client_height,
                          const WindowBorders &borders, int *client_x, int *client_y);

// The largest whole scale that fits the client area (at least 1), centred; an odd pixel
// left over goes to the right or bottom.
WindowPlacement PlaceScreenInWindow(int window_width, int window_height);

// The window pixels that show the screen rectangle, cut to the screen and the window;
// false if none.
bool ScreenRectInWindow(const WindowPlacement &placement, int window_width, int window_height,
                        const ScreenRect &changed, WindowArea *area);

// The screen pixel under a window pixel, rounding towards minus infinity, so window pixels
// left of or above the picture give negative coordinates.
void WindowPointToScreen(const WindowPlacement &placement, int window_x, int window_y,
                         int *screen_x, int *screen_y);

#endif
