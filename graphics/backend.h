// The few functions between the graphics core and a platform backend. Exactly one backend
// is linked into a program: the desktop window, the web page or the in-memory screen.
#ifndef GRAPHICS_BACKEND_H
#define GRAPHICS_BACKEND_H

#include <cstddef>
#include <cstdint>

#include "graphics.h"
#include "key_table.h"

struct ScreenRect {
    int left, top, right, bottom; // inclusive screen coordinates
};

// Opens the backend's screen; on failure writes a one-line reason and returns false.
bool BackendOpen(char *reason, std::size_t reason_size);
void BackendClose(void);
// Shows the changed rectangle of the core's screen.
void BackendPresent(const ScreenRect &changed);
// Hands pending platform events to the core (the Push functions below) for as long as the
// core takes them; an event the core has no room for stays in the platform's own queue until
// the next call. With wait set, first blocks until the platform has an event.
void BackendPumpEvents(bool wait);

// Provided by the core for the backends. Each Push takes an input whole or not at all and
// says which: a backend leaves a refused input pending and stops pumping.
enum PushResult {
    kPushed,        // in the queue
    kQueueFull,     // no room for it now: keep it and offer it again later
    kNothingToPush, // the core ignores it (text without printable ASCII, motion with no button)
};

const std::uint8_t *ScreenPixels(void); // kScreenHeight rows of kScreenWidth indices
// A key's console bytes as the key table gives them: its lead byte and code, or its one byte.
// A keypad key that types a digit while Num Lock is on gives nothing, as the digit comes as
// text.
PushResult PushConsoleKey(const ConsoleKey &key, bool num_lock_on);
// The printable ASCII bytes (32..126) of the text, in order; other bytes are dropped.
PushResult PushText(const char *text);
// Whether the character is one that PushText keeps.
bool IsTextCharacter(int character);
// Raw console bytes (each masked to 0..255), as a scripted keyboard gives them.
PushResult PushKeyBytes(const int *bytes, int count);
// A close request right after another one in the queue is the same request.
PushResult PushCloseRequest(void);
// Motion counts only while a button is held; motion that directly follows a motion with the
// same held buttons replaces it in the queue, so a fast drag cannot flood it.
PushResult PushPointerEvent(const PointerEvent &event);
// The window title that setwindowtitle gave; "" if none.
const char *WindowTitle(void);
// The window icon that setwindowicon gave (0xAARRGGBB pixels), or null if none.
const std::uint32_t *WindowIcon(int *width, int *height);

#endif
