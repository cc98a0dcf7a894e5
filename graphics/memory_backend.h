// Test control of the in-memory backend: the screen's indices, a scripted keyboard, and a
// hook that runs each time the program is about to wait for a key.
#ifndef GRAPHICS_MEMORY_BACKEND_H
#define GRAPHICS_MEMORY_BACKEND_H

#include "backend.h"

#include <cstdint>
#include <vector>

// The palette index at screen position (x, y), read from the core's screen.
int MemoryScreenPixel(int x, int y);
// A copy of all kScreenWidth * kScreenHeight indices, row by row.
std::vector<std::uint8_t> MemoryScreenSnapshot(void);

// Appends one key to the script: its byte sequence (one byte, or lead byte and scan code).
void MemoryQueueKey(std::vector<int> bytes);
// Appends a close request from the window system.
void MemoryQueueCloseRequest(void);
// Appends one pointer event, delivered in script order with the keys.
void MemoryQueuePointer(const PointerEvent &event);
// Events queued between these two arrive together at one wait, as keys typed while the
// program was busy or stopped do; the core takes what fits and the rest stays pending.
// Outside a burst each event arrives at a wait of its own.
void MemoryStartBurst(void);
void MemoryEndBurst(void);
// Number of scripted keys, pointer events and close requests not yet delivered.
int MemoryPendingKeys(void);
// Drops the script and the hook, clears the failure set below and the record of presents.
void MemoryResetBackend(void);

// Called each time the program is about to block for a key, before the next scripted key
// (or burst) arrives. With an empty script the process ends with status 3 after the hook.
void MemorySetWaitHook(void (*hook)(void *context), void *context);

// Makes the next BackendOpen fail with the given reason.
void MemoryFailNextOpen(const char *reason);

// Keeps a copy of the core's screen (pixels and drawing state) in one of a few slots, and
// puts it back with an empty key queue, so that many runs can start from a few pictures
// without drawing them again.
constexpr int kMemorySavedScreens = 5;
void MemorySaveScreen(int slot = 0);
void MemoryRestoreScreen(int slot = 0);

// Number of presents so far.
int MemoryPresentCount(void);
// The rectangle of the latest present; {0, 0, -1, -1} before the first.
ScreenRect MemoryLastPresentRect(void);
// Whether the core has the backend open (between a good BackendOpen and BackendClose).
bool MemoryBackendIsOpen(void);

#endif
