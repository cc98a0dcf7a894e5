// The input of the screen: a queue of key bytes, pointer events and close requests filled by
// the backend, read one entry at a time by readkey. The rules of what a key, a text or a
// pointer event puts in the queue are here, so that each backend only translates its
// platform's events; an input that does not fit is refused whole and left to the backend.
#include "screen_state.h"

// A fuzzing build may set a smaller queue, so that short inputs fill it.
#ifdef FUZZYFAN_KEY_QUEUE_SIZE
constexpr int kQueueSize = FUZZYFAN_KEY_QUEUE_SIZE;
#else
constexpr int kQueueSize = 256;
#endif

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

static int FreeEntries(void)
{
    return kQueueSize - g_input.count;
}

static void PushEntry(const InputEntry &entry)
{
    EntryAt(g_input.count) = entry;
    g_input.count++;
}

PushResult PushKeyBytes(const int *bytes, int count)
{
    if (count <= 0)
        return kNothingToPush;
    if (count > FreeEntries())
        return kQueueFull;
    for (int i = 0; i < count; i++)
        PushEntry({bytes[i] & 0xFF, PointerEvent()});
    return kPushed;
}

PushResult PushConsoleKey(const ConsoleKey &key, bool num_lock_on)
{
    if (key.needs_num_lock_off && num_lock_on)
        return kNothingToPush;
    if (key.lead == kNoLead)
        return PushKeyBytes(&key.code, 1);
    const int bytes[2] = {key.lead, key.code};
    return PushKeyBytes(bytes, 2);
}

bool IsTextCharacter(int character)
{
    return character >= 32 && character <= 126;
}

// A text longer than the whole queue could never be taken whole, so it is cut to the queue.
PushResult PushText(const char *text)
{
    if (text == nullptr)
        return kNothingToPush;
    int bytes[kQueueSize];
    int count = 0;
    for (const char *c = text; *c != '\0' && count < kQueueSize; c++) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (IsTextCharacter(byte))
            bytes[count++] = byte;
    }
    return PushKeyBytes(bytes, count);
}

static InputEntry *LastEntry(void)
{
    return g_input.count > 0 ? &EntryAt(g_input.count - 1) : nullptr;
}

PushResult PushCloseRequest(void)
{
    const InputEntry *last = LastEntry();
    if (last != nullptr && last->key == kKeyCloseRequested)
        return kPushed;
    if (FreeEntries() == 0)
        return kQueueFull;
    PushEntry({kKeyCloseRequested, PointerEvent()});
    return kPushed;
}

PushResult PushPointerEvent(const PointerEvent &event)
{
    if (event.action == kPointerMotion) {
        if (event.buttons == 0)
            return kNothingToPush;
        InputEntry *last = LastEntry();
        if (last != nullptr && last->key == kKeyPointerEvent &&
            last->pointer.action == kPointerMotion && last->pointer.buttons == event.buttons) {
            last->pointer = event;
            return kPushed;
        }
    }
    if (FreeEntries() == 0)
        return kQueueFull;
    PushEntry({kKeyPointerEvent, event});
    return kPushed;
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
