// The in-memory backend for tests: no window, a scripted keyboard, and a record of presents.
#include "backend.h"
#include "graphics.h"
#include "memory_backend.h"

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
};

struct MemoryBackendState {
    std::deque<ScriptedEvent> script;
    void (*wait_hook)(void *context) = nullptr;
    void *wait_context = nullptr;
    bool fail_next_open = false;
    std::string fail_reason;
    bool open = false;
    int present_count = 0;
    ScreenRect last_present = {0, 0, -1, -1};
};

static MemoryBackendState g_memory;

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

void BackendPumpEvents(bool wait)
{
    if (!wait)
        return;
    if (g_memory.wait_hook != nullptr)
        g_memory.wait_hook(g_memory.wait_context);
    if (g_memory.script.empty()) {
        std::fprintf(stderr, "memory backend: waiting for a key, but the key script is empty\n");
        std::exit(3);
    }
    ScriptedEvent event = g_memory.script.front();
    g_memory.script.pop_front();
    if (event.close) {
        PushCloseRequest();
        return;
    }
    if (event.is_pointer) {
        PushPointerEvent(event.pointer);
        return;
    }
    for (int byte : event.bytes)
        PushKeyByte(byte);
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

void MemoryQueueKey(std::vector<int> bytes)
{
    g_memory.script.push_back({std::move(bytes), false, false, PointerEvent()});
}

void MemoryQueueCloseRequest(void)
{
    g_memory.script.push_back({{}, true, false, PointerEvent()});
}

void MemoryQueuePointer(const PointerEvent &event)
{
    g_memory.script.push_back({{}, false, true, event});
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
