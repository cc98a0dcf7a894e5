// The keyboard of the screen: a queue of key bytes and close requests filled by the backend,
// read one entry at a time by readkey.
#include "screen_state.h"

constexpr int kQueueSize = 256;

struct KeyQueue {
    int entries[kQueueSize]; // bytes 0..255, or kKeyCloseRequested
    int first;
    int count;
};

static KeyQueue g_keys;

void ResetKeyQueue(void)
{
    g_keys.first = 0;
    g_keys.count = 0;
}

// A full queue drops what comes after, like a keyboard buffer that overflows.
static void PushEntry(int entry)
{
    if (g_keys.count == kQueueSize)
        return;
    g_keys.entries[(g_keys.first + g_keys.count) % kQueueSize] = entry;
    g_keys.count++;
}

void PushKeyByte(int byte)
{
    PushEntry(byte & 0xFF);
}

void PushCloseRequest(void)
{
    PushEntry(kKeyCloseRequested);
}

int readkey(void)
{
    if (g_keys.count == 0)
        BackendPumpEvents(false);
    if (g_keys.count == 0) {
        // Only an idle wait shows the screen, so a burst of keys costs no present at all.
        PresentChanges();
        while (g_keys.count == 0)
            BackendPumpEvents(true);
    }
    int entry = g_keys.entries[g_keys.first];
    g_keys.first = (g_keys.first + 1) % kQueueSize;
    g_keys.count--;
    return entry;
}
