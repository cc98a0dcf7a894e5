// The few functions between the graphics core and a platform backend. Exactly one backend
// is linked into a program: the desktop window, the web page or the in-memory screen.
#ifndef GRAPHICS_BACKEND_H
#define GRAPHICS_BACKEND_H

#include <cstddef>
#include <cstdint>

#include "graphics.h"

struct ScreenRect {
    int left, top, right, bottom; // inclusive screen coordinates
};

// Opens the backend's screen; on failure writes a one-line reason and returns false.
bool BackendOpen(char *reason, std::size_t reason_size);
void BackendClose(void);
// Shows the changed rectangle of the core's screen.
void BackendPresent(const ScreenRect &changed);
// Turns pending platform events into key bytes (PushKeyByte), pointer events
// (PushPointerEvent) or a close request (PushCloseRequest); with wait set, blocks until at
// least one of them was pushed.
void BackendPumpEvents(bool wait);

// Provided by the core for the backends.
const std::uint8_t *ScreenPixels(void); // kScreenHeight rows of kScreenWidth indices
void PushKeyByte(int byte);
void PushCloseRequest(void);
// Motion that directly follows a motion with the same held buttons replaces it in the
// queue, so a fast drag cannot flood it.
void PushPointerEvent(const PointerEvent &event);
// The window icon that setwindowicon gave (0xAARRGGBB pixels), or null if none.
const std::uint32_t *WindowIcon(int *width, int *height);

#endif
