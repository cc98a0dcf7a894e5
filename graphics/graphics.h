// Our own 640 x 480, 16-colour graphics library: one screen of palette indices kept in
// memory, drawn on through a clipping viewport, shown by whichever backend is linked in
// (a desktop window or a web page for the program, an in-memory screen for tests).
//
// Any argument is safe. Every function of this library accepts any value of its parameters
// and never has undefined behaviour:
// - any int as a coordinate, size or mode; positions are summed in 64 bits, so nothing
//   overflows, and whatever falls off the screen is simply not drawn;
// - any int as a colour: it is masked to its low four bits (colour & 15, so -1 is 15 and 16
//   is 0), and every pixel of the screen always holds an index 0..15;
// - any viewport, also inverted, empty or off the screen: with clipping on nothing is
//   drawn outside it, and nothing is ever drawn outside the screen;
// - any text: NULL draws nothing, as does the empty text; bytes outside printable ASCII
//   draw nothing but take their cell; any length, 100,000 characters or more;
// - a null pointer where a result is to be written: nothing is written.
// Values out of range of a setting (write mode, fill pattern, justification) are ignored or
// folded as each function says. The same rule holds for the chart and gauge routines built
// on this library: any position, any float (NaN, infinities, 1e30), any text, and they
// give back the caller's viewport.
#ifndef GRAPHICS_H
#define GRAPHICS_H

#include <cstdint>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kColourCount = 16;

// The one driver and mode this library offers: VGA at 640 x 480 with 16 colours.
constexpr int VGA = 9;
constexpr int VGAHI = 2;

// Results of graphresult(); grapherrormsg() turns each into a message.
constexpr int kGraphicsOk = 0;
constexpr int kGraphicsNotInitialised = -1;
constexpr int kGraphicsNoDisplay = -2;
constexpr int kGraphicsInvalidDriver = -4;
constexpr int kGraphicsInvalidMode = -10;

// Write modes of line and rectangle: copy the colour, or exclusive-or it into the index.
constexpr int kCopyMode = 0;
constexpr int kXorMode = 1;

// Fill patterns of setfillstyle: the background colour, or solid in the fill colour.
constexpr int kEmptyFill = 0;
constexpr int kSolidFill = 1;

// Text justification: horizontal left/centre/right, vertical bottom/centre/top.
constexpr int kLeftText = 0;
constexpr int kCentreText = 1;
constexpr int kRightText = 2;
constexpr int kBottomText = 0;
constexpr int kTopText = 2;

struct ViewportSettings {
    int left, top, right, bottom; // screen coordinates, inclusive
    int clip;                     // non-zero: nothing is drawn outside the rectangle
};

// Opens the screen for *driver VGA and *mode VGAHI; the path is accepted and unused,
// since the screen driver is built in. On success the state is the default one: whole
// screen viewport with clipping, colour 15 on black, solid fill in 15, text left/top,
// copy mode, and the screen cleared. graphresult() then tells how it went.
void initgraph(int *driver, int *mode, const char *path);
// The result of the latest initgraph (kGraphicsOk or an error code); reading resets it.
int graphresult(void);
// The message for a result code; for a failed start it includes the backend's own reason.
const char *grapherrormsg(int code);
// Closes the screen and its window.
void closegraph(void);
// The picture the window system shows for the screen's window (its icon): width x height
// pixels of 0xAARRGGBB, row by row, kept by pointer; used from the next initgraph on.
void setwindowicon(const std::uint32_t *argb, int width, int height);
// The title of the screen's window, kept by pointer; used from the next initgraph on. Without
// one the window has an empty title.
void setwindowtitle(const char *title);

void cleardevice(void);   // whole screen to black, viewport back to the whole screen
void clearviewport(void); // current viewport to black

void getviewsettings(ViewportSettings *viewport);
// Later coordinates are relative to (left, top).
void setviewport(int left, int top, int right, int bottom, int clip);

void setcolor(int colour);
int getcolor(void);
void setwritemode(int mode);
void setfillstyle(int pattern, int colour);
void settextjustify(int horizontal, int vertical);

void putpixel(int x, int y, int colour); // always copies
int getpixel(int x, int y);              // relative to the viewport; 0 outside the screen
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom); // filled, corners in any order
// Draws printable ASCII in the 8 x 8 font, in the current colour, justified on (x, y);
// only the glyphs' own pixels are set.
void outtextxy(int x, int y, const char *text);

// The keyboard of the screen, as a console byte stream.
constexpr int kKeyCloseRequested = -1;
constexpr int kKeyPointerEvent = -2;
// Blocks until a key byte is available and returns it (0..255); extended keys arrive as
// two bytes, a lead byte 0 or 224 and then the scan code. Shows the screen's pending
// changes before it blocks. Returns kKeyCloseRequested when the user closed the window,
// and kKeyPointerEvent when the next input was a pointer event (getpointerevent gives it).
int readkey(void);

// What the pointer did.
enum PointerAction {
    kPointerPress = 1,   // a button went down
    kPointerRelease = 2, // a button went up
    kPointerMotion = 3,  // the pointer moved while at least one button was held
    kPointerWheel = 4,   // the wheel turned
};

constexpr int kPointerLeft = 1;
constexpr int kPointerMiddle = 2;
constexpr int kPointerRight = 3;

// The most notches one wheel event counts: a backend cuts a wilder turn to it.
constexpr int kMaxWheelNotches = 1000;

// One pointer event in the coordinates of the 640 x 480 picture, whatever the window's
// scale and offset; a drag may leave the picture, so x and y can be any int.
struct PointerEvent {
    int action;  // a PointerAction
    int x, y;    // picture position of the pointer
    int buttons; // press and release: the button (kPointerLeft...); motion: the held
                 // buttons as a mask, bit (button - 1) per button; wheel: 0
    int wheel;   // wheel: notches, positive when turned up (away from the user); else 0
};

// The pointer event that the latest readkey returned kKeyPointerEvent for; all zero
// before the first one.
void getpointerevent(PointerEvent *event);

#endif
