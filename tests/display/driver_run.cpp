// Running TARVELO's driver in the display tests.
#include "driver_run.h"

#include <algorithm>

#include "charts.h"
#include "fuzzy_engine.h"
#include "gauges.h"
#include "graphics.h"
#include "memory_backend.h"
#include "tarvelo_driver.h"

void ResetDriver(void)
{
    // The screen is closed before the backend under it is reset, and the driver's own state comes
    // last.
    closegraph();
    MemoryResetBackend();
    ResetTarveloDriver();
}

Wait CurrentWait(void)
{
    Wait wait;
    wait.screen = MemoryScreenSnapshot();
    wait.t = t_cur;
    wait.h = h_cur;
    wait.fs = fs_cur;
    std::copy(O, O + 5, wait.O);
    return wait;
}

void QueueInputsThenX(const std::vector<ScriptedInput> &inputs)
{
    for (const ScriptedInput &input : inputs) {
        if (input.key.empty())
            MemoryQueuePointer(input.pointer);
        else
            MemoryQueueKey(input.key);
    }
    // The closing key gives the last scripted input a cycle after it, whose wait shows that
    // input's result.
    MemoryQueueKey({'x'});
}

static void RecordWait(void *context)
{
    static_cast<std::vector<Wait> *>(context)->push_back(CurrentWait());
}

void StartDriver(std::vector<Wait> *waits)
{
    InitController();
    // The hook is set after InitController, so the list starts with the first wait after the
    // opening. *waits must outlive the hook.
    MemorySetWaitHook(RecordWait, waits);
}

void Press(const std::vector<int> &key)
{
    MemoryQueueKey(key);
    RunControlCycle();
}

void DrawFreshPicture(float t, float h, float fs, const float *O)
{
    ResetDriver();
    // The values go in after the reset, which would overwrite them, and before InitController, so
    // that the start-up picture is drawn from them.
    t_cur = t;
    h_cur = h;
    fs_cur = fs;
    InitController();
    PlotFuzzySet(0, 0, FS, O, 15);
    DrawValueCursor(0, 0, fs, FS);
    DrawValueCursor(319, 300, fs, FS);
    DrawGaugeValue(210, 170, fs, FS, 14);
}
