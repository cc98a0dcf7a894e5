// Time of presenting TARVELO's whole screen in the desktop window: every pixel converted from
// its palette index and handed to the window system. Needs a display.
#include <benchmark/benchmark.h>

#include "backend.h"
#include "fuzzy_engine.h"
#include "graphics.h"

static void PresentFullScreen(benchmark::State &state)
{
    const ScreenRect whole{0, 0, kScreenWidth - 1, kScreenHeight - 1};
    for (auto _ : state)
        BackendPresent(whole);
    state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(PresentFullScreen)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Opens the window and draws TARVELO's first picture; without a display it ends here.
    InitController();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
