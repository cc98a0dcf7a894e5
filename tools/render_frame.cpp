// Runs TARVELO's driver on the in-memory screen and captures the picture shown while it
// waits for the key after the last one pressed.
#include "render_frame.h"

#include <cstddef>

#include "fuzzy_engine.h"
#include "graphics.h"
#include "keyboard.h"
#include "memory_backend.h"
#include "tarvelo_driver.h"

// Pressed after the capture so that the waiting cycle returns; the driver ignores it.
static const int kIdleKey = 'x';

static bool EndsProgram(const std::vector<int> &key)
{
    return key.size() == 1 && IsQuitKey(key[0]);
}

static void CaptureWhenScriptIsEmpty(void *context)
{
    if (MemoryPendingKeys() != 0)
        return;
    *static_cast<std::vector<std::uint8_t> *>(context) = MemoryScreenSnapshot();
    MemoryQueueKey({kIdleKey});
}

std::vector<std::uint8_t> RenderFrameForKeys(const std::vector<std::vector<int>> &keys,
                                             bool in_one_burst)
{
    closegraph();
    MemoryResetBackend();
    ResetTarveloDriver();
    InitController();

    std::size_t pressed = 0;
    if (in_one_burst)
        MemoryStartBurst();
    while (pressed < keys.size() && !EndsProgram(keys[pressed]))
        MemoryQueueKey(keys[pressed++]);
    MemoryEndBurst();

    std::vector<std::uint8_t> frame;
    MemorySetWaitHook(CaptureWhenScriptIsEmpty, &frame);
    for (std::size_t cycle = 0; cycle <= pressed; cycle++)
        RunControlCycle();
    MemorySetWaitHook(nullptr, nullptr);
    return frame;
}
