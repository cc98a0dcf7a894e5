// Nanoseconds per controller cycle through the driver contract, for the engine and for a
// straight-line yardstick of the same controller, and the engine's time as a ratio to the
// yardstick's; and the batch call's time per input, as a ratio to the single cycle's. The
// benchmark is the driver: it feeds a fixed walk over non-integer inputs and keeps each output.
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "fuzzy_engine.h"
#include "yardstick_controller.h"

namespace
{

struct Walk {
    float temperature = 40, humidity = 20;
};

Walk walk;
float fan_speed;

} // namespace

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = walk.temperature;
    *Vo = walk.humidity;
    // Step through non-integer inputs so every segment and rule gets its turn.
    walk.temperature = walk.temperature >= 120 ? 40 : walk.temperature + 0.7f;
    walk.humidity = walk.humidity >= 100 ? 20 : walk.humidity + 1.3f;
}

void SetOutput(float Yo)
{
    fan_speed = Yo;
}

namespace
{

// A yardstick of another controller would prove nothing, so both must give the same bits
// of output and aggregate over the walk.
bool YardstickMatchesEngine()
{
    const Walk start = walk;
    bool same = true;
    for (int n = 0; n < 20000 && same; n++) {
        const Walk inputs = walk;
        RunControlCycle();
        const float engine_speed = fan_speed;
        walk = inputs;
        YardstickCycle();
        same = std::memcmp(&engine_speed, &fan_speed, sizeof fan_speed) == 0 &&
               std::memcmp(O, yardstick_O, sizeof O) == 0;
    }
    walk = start;
    return same;
}

void ControllerCycle(benchmark::State &state)
{
    for (auto _ : state)
        RunControlCycle();
}
BENCHMARK(ControllerCycle);

void StraightLineYardstick(benchmark::State &state)
{
    for (auto _ : state)
        YardstickCycle();
}
BENCHMARK(StraightLineYardstick);

// The engine's time per cycle over the yardstick's, from batches that take turns, so that
// both see the same load on the machine.
void EngineToYardstickRatio(benchmark::State &state)
{
    if (!YardstickMatchesEngine()) {
        state.SkipWithError("the yardstick's outputs differ from the engine's");
        return;
    }
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 1000;
    Clock::duration engine{}, yardstick{};
    bool engine_first = true;
    for (auto _ : state) {
        const Walk start = walk;
        for (int turn = 0; turn < 2; turn++) {
            const bool run_engine = (turn == 0) == engine_first;
            walk = start;
            const Clock::time_point begin = Clock::now();
            for (int n = 0; n < kBatch; n++)
                run_engine ? RunControlCycle() : YardstickCycle();
            (run_engine ? engine : yardstick) += Clock::now() - begin;
        }
        engine_first = !engine_first;
    }
    const double cycles = double(state.iterations()) * kBatch;
    state.counters["ratio"] = double(engine.count()) / double(yardstick.count());
    state.counters["engine_ns"] = std::chrono::duration<double, std::nano>(engine).count() / cycles;
    state.counters["yardstick_ns"] =
        std::chrono::duration<double, std::nano>(yardstick).count() / cycles;
}
BENCHMARK(EngineToYardstickRatio);

// The next kBatchInputs inputs of the walk, as arrays for the batch call; the walk is left
// where it was.
constexpr int kBatchInputs = 81 * 81;
struct WalkArrays {
    std::vector<float> temperature, humidity, fan_speed;
};

WalkArrays NextInputsOfWalk()
{
    const Walk start = walk;
    WalkArrays a;
    for (int n = 0; n < kBatchInputs; n++) {
        float t, h;
        GetInputs(&t, &h);
        a.temperature.push_back(t);
        a.humidity.push_back(h);
    }
    a.fan_speed.resize(kBatchInputs);
    walk = start;
    return a;
}

void BatchCall(benchmark::State &state)
{
    WalkArrays a = NextInputsOfWalk();
    for (auto _ : state) {
        ComputeFanSpeeds(a.temperature.data(), a.humidity.data(), a.fan_speed.data(), kBatchInputs);
        benchmark::DoNotOptimize(a.fan_speed.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatchInputs);
}
BENCHMARK(BatchCall);

// The single cycle's time per input over the batch call's, on the same inputs, from turns
// that alternate: how many times faster the batch is. The batch must give the cycle's bits.
void BatchToSingleCycleRatio(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const Walk start = walk;
    WalkArrays a = NextInputsOfWalk();
    ComputeFanSpeeds(a.temperature.data(), a.humidity.data(), a.fan_speed.data(), kBatchInputs);
    for (int n = 0; n < kBatchInputs; n++) {
        RunControlCycle();
        if (std::memcmp(&fan_speed, &a.fan_speed[n], sizeof fan_speed) != 0) {
            state.SkipWithError("the batch call's outputs differ from the single cycle's");
            return;
        }
    }
    Clock::duration single{}, batch{};
    bool single_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; turn++) {
            const bool run_single = (turn == 0) == single_first;
            const Clock::time_point begin = Clock::now();
            if (run_single) {
                walk = start;
                for (int n = 0; n < kBatchInputs; n++)
                    RunControlCycle();
            } else {
                ComputeFanSpeeds(a.temperature.data(), a.humidity.data(), a.fan_speed.data(),
                                 kBatchInputs);
                benchmark::ClobberMemory();
            }
            (run_single ? single : batch) += Clock::now() - begin;
        }
        single_first = !single_first;
    }
    const double inputs = double(state.iterations()) * kBatchInputs;
    state.counters["ratio"] = double(single.count()) / double(batch.count());
    state.counters["single_ns"] = std::chrono::duration<double, std::nano>(single).count() / inputs;
    state.counters["batch_ns"] = std::chrono::duration<double, std::nano>(batch).count() / inputs;
}
BENCHMARK(BatchToSingleCycleRatio);

} // namespace

BENCHMARK_MAIN();
