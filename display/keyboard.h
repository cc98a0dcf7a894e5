// Reading one key at a time, with extended keys folded into single 8-bit codes.
#ifndef DISPLAY_KEYBOARD_H
#define DISPLAY_KEYBOARD_H

// Codes of the keys the driver acts on: extended keys are their scan code plus 128.
constexpr int kKeyUp = 200;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyDown = 208;
// Not a key: the user closed the window, which the driver treats like its quit key.
constexpr int kKeyWindowClosed = 256;
// Not a key: a pointer event, which getpointerevent() then gives.
constexpr int kKeyPointer = 257;

// Blocks for one key: a plain byte as it is, a lead byte 0 or 224 followed by the scan
// code as the scan code with bit 7 set; the result is 0..255, kKeyWindowClosed, or
// kKeyPointer when a pointer event comes before the next key.
int GetKey(void);

#endif
