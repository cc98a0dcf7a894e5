// Nanoseconds per controller cycle through the driver contract: the benchmark is the
// driver, feeding a fixed walk over the input grid and keeping each output.
#include <benchmark/benchmark.h>

#include "fuzzy_engine.h"

static float temperature = 40, humidity = 20;
static float fan_speed;

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = temperature;
    *Vo = humidity;
}

void SetOutput(float Yo)
{
    fan_speed = Yo;
}

static void ControllerCycle(benchmark::State &state)
{
    for (auto _ : state) {
        RunControlCycle();
        benchmark::DoNotOptimize(fan_speed);
        // Step through non-integer inputs so every segment and rule gets its turn.
        temperature = temperature >= 120 ? 40 : temperature + 0.7f;
        humidity = humidity >= 100 ? 20 : humidity + 1.3f;
    }
}
BENCHMARK(ControllerCycle);

BENCHMARK_MAIN();
