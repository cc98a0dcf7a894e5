// Reading one key at a time, with extended keys folded into single 8-bit codes.
#ifndef DISPLAY_KEYBOARD_H
#define DISPLAY_KEYBOARD_H

#include "graphics.h"

// Codes of the keys the driver acts on: extended keys are their scan code plus 128.
constexpr int kKeyUp = 200;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyDown = 208;

// Blocks for one key: a plain byte as it is, a lead byte 0 or 224 followed by the scan
// code as the scan code with bit 7 set; the result is 0..255, or readkey's own
// kKeyCloseRequested (the user closed the window) or kKeyPointerEvent (a pointer event came
// before the next key, which getpointerevent() then gives).
int GetKey(void);

// Whether the driver ends the program on this result of GetKey: Q, q, or the window closed.
bool IsQuitKey(int key);

#endif
