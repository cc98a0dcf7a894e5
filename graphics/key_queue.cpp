// The input of the screen: a queue of key bytes, pointer events and close requests filled by
// the backend, read one entry at a time by readkey.
#include "screen_state.h"

constexpr int kQueueSize = 256;

struct InputEntry {
    int key;              // byte 0..255, kKeyCloseRequested or kKeyPointerEvent
    PointerEvent pointer; // for kKeyPointerEvent
};

struct InputQueue {
    InputEntry entries[kQueueSize];
    int first;
    int count;
    PointerEvent last_pointer; // the one readkey handed out most recently
};

static InputQueue g_input;

void ResetKeyQueue(void)
{
    g_input.first = 0;
    g_input.count = 0;
    g_input.last_pointer = PointerEvent();
}

static InputEntry &EntryAt(int index)
{
    return g_input.entries[(g_input.first + index) % kQueueSize];
}

// A full queue drops what comes after, like a keyboard buffer that overflows.
static void PushEntry(const InputEntry &entry)
{
    if (g_input.count == kQueueSize)
        return;
    EntryAt(g_input.count) = entry;
    g_input.count++;
}

void PushKeyByte(int byte)
{
    PushEntry({byte & 0xFF, PointerEvent()});
}

void PushCloseRequest(void)
{
    PushEntry({kKeyCloseRequested, PointerEvent()});
}

void PushPointerEvent(const PointerEvent &event)
{
    if (event.action == kPointerMotion && g_input.count > 0) {
        InputEntry &last = EntryAt(g_input.count - 1);
        if (last.key == kKeyPointerEvent && last.pointer.action == kPointerMotion &&
            last.pointer.buttons == event.buttons) {
            last.pointer = event;
            return;
        }
    }
    PushEntry({kKeyPointerEvent, event});
}

int readkey(void)
{
    if (g_input.count == 0)
        BackendPumpEvents(false);
    if (g_input.count == 0) {
        // Only an idle wait shows the screen, so a burst of keys costs no present at all.
        PresentChanges();
        while (g_input.count == 0)
            BackendPumpEvents(true);
    }
    const InputEntry &entry = EntryAt(0);
    int key = entry.key;
    if (key == kKeyPointerEvent)
        g_input.last_pointer = entry.pointer;
    g_input.first = (g_input.first + 1) % kQueueSize;
    g_input.count--;
    return key;
}

void getpointerevent(PointerEvent *event)
{
    if (event != nullptr)
        *event = g_input.last_pointer;
}
