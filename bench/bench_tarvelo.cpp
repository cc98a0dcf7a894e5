// Time of one key in TARVELO on the in-memory screen: the key's handling, one engine cycle,
// and the output overlays (the set O, two cursors, the fan-speed gauge) removed and drawn again.
#include <benchmark/benchmark.h>

#include <vector>

#include "fuzzy_engine.h"
#include "memory_backend.h"
#include "tarvelo_driver.h"

static const std::vector<int> kUp = {224, 72};
static const std::vector<int> kDown = {224, 80};
static const std::vector<int> kNoAction = {'x'};

static void StartOnce(void)
{
    static bool started = false;
    if (!started) {
        InitController();
        started = true;
    }
}

// Up and down in turn, so the temperature cursor and gauge move every time and stay in range.
static void MovingKey(benchmark::State &state)
{
    StartOnce();
    bool up = true;
    for (auto _ : state) {
        MemoryQueueKey(up ? kUp : kDown);
        RunControlCycle();
        up = !up;
    }
    benchmark::DoNotOptimize(t_cur);
}
BENCHMARK(MovingKey);

// A key the driver ignores still costs a full cycle and the overlays.
static void KeyWithoutAction(benchmark::State &state)
{
    StartOnce();
    for (auto _ : state) {
        MemoryQueueKey(kNoAction);
        RunControlCycle();
    }
    benchmark::DoNotOptimize(fs_cur);
}
BENCHMARK(KeyWithoutAction);

BENCHMARK_MAIN();
