// The in-memory backend for tests: no window, a scripted keyboard, and a record of presents.
#include "backend.h"
#include "graphics.h"
#include "memory_backend.h"
#include "screen_state.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>

struct ScriptedEvent {
    std::vector<int> bytes; // empty for a close request or a pointer event
    bool close;
    bool is_pointer;
    PointerEvent pointer;
    bool with_previous; // arrives at the same wait as the event before it
};

struct MemoryBackendState {
    std::deque<ScriptedEvent> script;
    int arrived = 0;       // events at the front of the script that have reached the keyboard
    bool in_burst = false; // between MemoryStartBurst and MemoryEndBurst
    bool burst_has_event = false;
    void (*wait_hook)(void *context) = nullptr;
    void *wait_context = nullptr;
    bool fail_next_open = false;
    std::string fail_reason;
    bool open = false;
    int present_count = 0;
    ScreenRect last_present = {0, 0, -1, -1};
};

static MemoryBackendState g_memory;
static ScreenState g_saved_screens[kMemorySavedScreens];

static int CheckedSlot(int slot)
{
    if (slot < 0 || slot >= kMemorySavedScreens) {
        std::fprintf(stderr, "memory backend: no saved screen slot %d\n", slot);
        std::exit(3);
    }
    return slot;
}

bool BackendOpen(char *reason, std::size_t reason_size)
{
    if (g_memory.fail_next_open) {
        g_memory.fail_next_open = false;
        std::snprintf(reason, reason_size, "%s", g_memory.fail_reason.c_str());
        return false;
    }
    g_memory.open = true;
    return true;
}

void BackendClose(void)
{
    g_memory.open = false;
}

void BackendPresent(const ScreenRect &changed)
{
    g_memory.last_present = changed;
    g_memory.present_count++;
}

static PushResult Deliver(const ScriptedEvent &event)
{
    if (event.close)
        return PushCloseRequest();
    if (event.is_pointer)
        return PushPointerEvent(event.pointer);
    return PushKeyBytes(event.bytes.data(), int(event.bytes.size()));
}

// A wait lets the next burst of the script arrive; what has arrived goes to the core for as
// long as it has room, and the rest waits for the next pump, as in a window system's queue.
void BackendPumpEvents(bool wait)
{
    if (wait && g_memory.arrived == 0) {
        if (g_memory.wait_hook != nullptr)
            g_memory.wait_hook(g_memory.wait_context);
        if (g_memory.script.empty()) {
            std::fprintf(stderr,
                         "memory backend: waiting for a key, but the key script is empty\n");
            std::exit(3);
        }
        int size = int(g_memory.script.size());
        g_memory.arrived = 1;
        while (g_memory.arrived < size && g_memory.script[g_memory.arrived].with_previous)
            g_memory.arrived++;
    }
    while (g_memory.arrived > 0) {
        if (Deliver(g_memory.script.front()) == kQueueFull)
            return;
        g_memory.script.pop_front();
        g_memory.arrived--;
    }
}

int MemoryScreenPixel(int x, int y)
{
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight)
        return -1;
    return ScreenPixels()[y * kScreenWidth + x];
}

std::vector<std::uint8_t> MemoryScreenSnapshot(void)
{
    const std::uint8_t *pixels = ScreenPixels();
    return std::vector<std::uint8_t>(pixels, pixels + kScreenWidth * kScreenHeight);
}

static void Queue(ScriptedEvent event)
{
    event.with_previous = g_memory.in_burst && g_memory.burst_has_event;
    g_memory.burst_has_event = g_memory.in_burst;
    g_memory.script.push_back(std::move(event));
}

void MemoryQueueKey(std::vector<int> bytes)
{
    Queue({std::move(bytes), false, false, PointerEvent(), false});
}

void MemoryQueueCloseRequest(void)
{
    Queue({{}, true, false, PointerEvent(), false});
}

void MemoryQueuePointer(const PointerEvent &event)
{
    Queue({{}, false, true, event, false});
}

void MemoryStartBurst(void)
{
    g_memory.in_burst = true;
    g_memory.burst_has_event = false;
}

void MemoryEndBurst(void)
{
    g_memory.in_burst = false;
}

int MemoryPendingKeys(void)
{
    return int(g_memory.script.size());
}

void MemoryResetBackend(void)
{
    bool open = g_memory.open;
    g_memory = MemoryBackendState();
    g_memory.open = open;
}

void MemorySaveScreen(int slot)
{
    g_saved_screens[CheckedSlot(slot)] = g_screen;
}

void MemoryRestoreScreen(int slot)
{
    g_screen = g_saved_screens[CheckedSlot(slot)];
    ResetKeyQueue();
}

void MemorySetWaitHook(void (*hook)(void *context), void *context)
{
    g_memory.wait_hook = hook;
    g_memory.wait_context = context;
}

void MemoryFailNextOpen(const char *reason)
{
    g_memory.fail_next_open = true;
    g_memory.fail_reason = reason;
}

int MemoryPresentCount(void)
{
    return g_memory.present_count;
}

ScreenRect MemoryLastPresentRect(void)
{
    return g_memory.last_present;
}

bool MemoryBackendIsOpen(void)
{
    return g_memory.open;
}
