// Nanoseconds per controller cycle through the driver contract, for the engine and for a
// straight-line yardstick of the same controller, over a slow walk of the inputs and over fresh
// random inputs, and the engine's time as a ratio to the yardstick's and to its own on the
// walk; and the batch call's time per input on each instruction set the build has, against the
// single cycle on the same random inputs. The benchmark is the driver: GetInputs reads the next
// pair of the inputs in use, SetOutput keeps each output.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "batch_cycle.h"
#include "fuzzy_engine.h"
#include "yardstick_controller.h"
#if defined(FUZZYFAN_HIGHWAY_DISPATCH)
#include <hwy/targets.h>
#endif

namespace
{

// Inputs for the cycles, read in turn and from the start again after the last.
struct Inputs {
    std::vector<float> temperature, humidity;
};

constexpr int kCycleInputs = 1000000;

// The slow walk: small steps through non-integer inputs, so every segment and rule gets its
// turn and each cycle's segments are mostly those of the cycle before.
Inputs SlowWalk(int count)
{
    Inputs in;
    float t = 40, h = 20;
    for (int n = 0; n < count; n++) {
        in.temperature.push_back(t);
        in.humidity.push_back(h);
        t = t >= 120 ? 40 : t + 0.7f;
        h = h >= 100 ? 20 : h + 1.3f;
    }
    return in;
}

// Fresh random inputs from a fixed seed, over the universes and a little past both ends.
Inputs RandomInputs(int count)
{
    std::mt19937 generator(20240517);
    std::uniform_real_distribution<float> temperature(30, 130), humidity(10, 110);
    Inputs in;
    for (int n = 0; n < count; n++) {
        in.temperature.push_back(temperature(generator));
        in.humidity.push_back(humidity(generator));
    }
    return in;
}

const Inputs &Walk()
{
    static const Inputs walk = SlowWalk(kCycleInputs);
    return walk;
}

const Inputs &Random()
{
    static const Inputs random = RandomInputs(kCycleInputs);
    return random;
}

const Inputs *inputs = &Walk();
std::size_t next_input = 0;
float fan_speed;

} // namespace

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = inputs->temperature[next_input];
    *Vo = inputs->humidity[next_input];
    next_input = next_input + 1 == inputs->temperature.size() ? 0 : next_input + 1;
}

void SetOutput(float Yo)
{
    fan_speed = Yo;
}

namespace
{

void UseInputs(const Inputs &in)
{
    inputs = &in;
    next_input = 0;
}

// A yardstick of another controller would prove nothing, so both must give the same bits
// of output and aggregate over the inputs.
bool YardstickMatchesEngine(const Inputs &in)
{
    bool same = true;
    for (int n = 0; n < 20000 && same; n++) {
        UseInputs(in), next_input = std::size_t(n);
        RunControlCycle();
        const float engine_speed = fan_speed;
        UseInputs(in), next_input = std::size_t(n);
        YardstickCycle();
        same = std::memcmp(&engine_speed, &fan_speed, sizeof fan_speed) == 0 &&
               std::memcmp(O, yardstick_O, sizeof O) == 0;
    }
    return same;
}

void ControllerCycle(benchmark::State &state, const Inputs &(*in)())
{
    UseInputs(in());
    for (auto _ : state)
        RunControlCycle();
}
BENCHMARK_CAPTURE(ControllerCycle, walk, Walk);
BENCHMARK_CAPTURE(ControllerCycle, random, Random);

void StraightLineYardstick(benchmark::State &state, const Inputs &(*in)())
{
    UseInputs(in());
    for (auto _ : state)
        YardstickCycle();
}
BENCHMARK_CAPTURE(StraightLineYardstick, walk, Walk);
BENCHMARK_CAPTURE(StraightLineYardstick, random, Random);

using Clock = std::chrono::steady_clock;

double NanosecondsEach(Clock::duration d, double count)
{
    return std::chrono::duration<double, std::nano>(d).count() / count;
}

// Two ways of running cycles timed in batches that take turns from the same place in the
// inputs, so that both see the same load on the machine: first's time over second's.
template <class First, class Second>
void TakeTurns(benchmark::State &state, First first, Second second, const char *first_name,
               const char *second_name)
{
    constexpr int kBatch = 1000;
    Clock::duration first_time{}, second_time{};
    bool first_first = true;
    std::size_t start = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; turn++) {
            const bool run_first = (turn == 0) == first_first;
            next_input = start;
            const Clock::time_point begin = Clock::now();
            for (int n = 0; n < kBatch; n++)
                run_first ? first() : second();
            (run_first ? first_time : second_time) += Clock::now() - begin;
        }
        first_first = !first_first;
        start = next_input;
    }
    const double cycles = double(state.iterations()) * kBatch;
    state.counters["ratio"] = double(first_time.count()) / double(second_time.count());
    state.counters[first_name] = NanosecondsEach(first_time, cycles);
    state.counters[second_name] = NanosecondsEach(second_time, cycles);
}

// The engine's time per cycle over the yardstick's, on the walk and on random inputs.
void EngineToYardstickRatio(benchmark::State &state, const Inputs &(*in)())
{
    if (!YardstickMatchesEngine(in())) {
        state.SkipWithError("the yardstick's outputs differ from the engine's");
        return;
    }
    UseInputs(in());
    TakeTurns(state, RunControlCycle, YardstickCycle, "engine_ns", "yardstick_ns");
}
BENCHMARK_CAPTURE(EngineToYardstickRatio, walk, Walk);
BENCHMARK_CAPTURE(EngineToYardstickRatio, random, Random);

// The engine's time per cycle on random inputs over its time on the walk: what mispredicted
// branches cost it.
void RandomToWalkRatio(benchmark::State &state)
{
    constexpr int kBatch = 1000;
    Clock::duration random{}, walk{};
    std::size_t random_start = 0, walk_start = 0;
    for (auto _ : state) {
        UseInputs(Random()), next_input = random_start;
        Clock::time_point begin = Clock::now();
        for (int n = 0; n < kBatch; n++)
            RunControlCycle();
        random += Clock::now() - begin;
        random_start = next_input;
        UseInputs(Walk()), next_input = walk_start;
        begin = Clock::now();
        for (int n = 0; n < kBatch; n++)
            RunControlCycle();
        walk += Clock::now() - begin;
        walk_start = next_input;
    }
    const double cycles = double(state.iterations()) * kBatch;
    state.counters["ratio"] = double(random.count()) / double(walk.count());
    state.counters["random_ns"] = NanosecondsEach(random, cycles);
    state.counters["walk_ns"] = NanosecondsEach(walk, cycles);
}
BENCHMARK(RandomToWalkRatio);

// The first count inputs, as arrays for the batch call.
struct BatchArrays {
    std::vector<float> temperature, humidity, fan_speed;
};

BatchArrays FirstInputs(const Inputs &in, int count)
{
    return {{in.temperature.begin(), in.temperature.begin() + count},
            {in.humidity.begin(), in.humidity.begin() + count},
            std::vector<float>(std::size_t(count))};
}

constexpr int kWalkBatchInputs = 81 * 81;

void BatchCall(benchmark::State &state)
{
    BatchArrays a = FirstInputs(Walk(), kWalkBatchInputs);
    for (auto _ : state) {
        ComputeFanSpeeds(a.temperature.data(), a.humidity.data(), a.fan_speed.data(),
                         kWalkBatchInputs);
        benchmark::DoNotOptimize(a.fan_speed.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWalkBatchInputs);
}
BENCHMARK(BatchCall);

// The time of count single cycles on the inputs in use, from their start.
Clock::duration SingleCyclesFromTheStart(int count)
{
    next_input = 0;
    const Clock::time_point begin = Clock::now();
    for (int n = 0; n < count; n++)
        RunControlCycle();
    return Clock::now() - begin;
}

// The time of one batch call on the first count inputs of a.
Clock::duration TimedBatchCall(BatchArrays &a, int count)
{
    const Clock::time_point begin = Clock::now();
    ComputeFanSpeeds(a.temperature.data(), a.humidity.data(), a.fan_speed.data(), count);
    benchmark::ClobberMemory();
    return Clock::now() - begin;
}

// The single cycle's time per input over the batch call's on count inputs, from turns that
// alternate: how many times faster the batch is. The batch must give the cycle's bits.
void BatchToSingleCycle(benchmark::State &state, const Inputs &in, int count)
{
    BatchArrays a = FirstInputs(in, count);
    ComputeFanSpeeds(a.temperature.data(), a.humidity.data(), a.fan_speed.data(), count);
    UseInputs(in);
    for (int n = 0; n < count; n++) {
        RunControlCycle();
        if (std::memcmp(&fan_speed, &a.fan_speed[std::size_t(n)], sizeof fan_speed) != 0) {
            state.SkipWithError("the batch call's outputs differ from the single cycle's");
            return;
        }
    }
    Clock::duration single{}, batch{};
    for (auto _ : state) {
        single += SingleCyclesFromTheStart(count);
        batch += TimedBatchCall(a, count);
    }
    const double each = double(state.iterations()) * count;
    state.counters["ratio"] = double(single.count()) / double(batch.count());
    state.counters["single_ns"] = NanosecondsEach(single, each);
    state.counters["batch_ns"] = NanosecondsEach(batch, each);
}

void BatchToSingleCycleRatio(benchmark::State &state)
{
    BatchToSingleCycle(state, Walk(), kWalkBatchInputs);
}
BENCHMARK(BatchToSingleCycleRatio);

void BatchToSingleCycleRatioOnRandomInputs(benchmark::State &state)
{
    BatchToSingleCycle(state, Random(), int(state.range(0)));
}
BENCHMARK(BatchToSingleCycleRatioOnRandomInputs)->Arg(4096)->Arg(kCycleInputs);

#if defined(FUZZYFAN_HIGHWAY_DISPATCH)

// The batch call on each instruction set of the build that this machine runs, and the single
// cycle, in turns over the same count random inputs: nanoseconds per input of each, and each
// one's speed-up over the single cycle. Each must give the single cycle's bits.
void BatchOnEachInstructionSet(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    BatchArrays a = FirstInputs(Random(), count);
    std::vector<float> single_speeds;
    UseInputs(Random());
    for (int n = 0; n < count; n++) {
        RunControlCycle();
        single_speeds.push_back(fan_speed);
    }
    for (std::int64_t target : targets) {
        hwy::SetSupportedTargetsForTest(target);
        ComputeFanSpeeds(a.temperature.data(), a.humidity.data(), a.fan_speed.data(), count);
        if (std::memcmp(a.fan_speed.data(), single_speeds.data(), sizeof(float) * count) != 0) {
            hwy::SetSupportedTargetsForTest(0);
            state.SkipWithError("a batch call's outputs differ from the single cycle's");
            return;
        }
    }
    Clock::duration single{};
    std::vector<Clock::duration> batch(targets.size());
    for (auto _ : state) {
        single += SingleCyclesFromTheStart(count);
        for (std::size_t t = 0; t < targets.size(); t++) {
            hwy::SetSupportedTargetsForTest(targets[t]);
            batch[t] += TimedBatchCall(a, count);
        }
    }
    hwy::SetSupportedTargetsForTest(0);
    const double each = double(state.iterations()) * count;
    state.counters["single_ns"] = NanosecondsEach(single, each);
    for (std::size_t t = 0; t < targets.size(); t++) {
        const std::string name = hwy::TargetName(targets[t]);
        state.counters[name + "_ns"] = NanosecondsEach(batch[t], each);
        state.counters[name + "_speedup"] = double(single.count()) / double(batch[t].count());
    }
}
BENCHMARK(BatchOnEachInstructionSet)->Arg(4096)->Arg(kCycleInputs);

#endif

// The core's clock in GHz: a chain of dependent additions, one cycle each.
void CoreClock(benchmark::State &state)
{
#if defined(__x86_64__)
    constexpr long kAdditions = 80000000;
    Clock::duration time{};
    for (auto _ : state) {
        std::uint64_t x = 0;
        const Clock::time_point begin = Clock::now();
        for (long n = 0; n < kAdditions / 8; n++)
            asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                         "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                         : "+r"(x));
        time += Clock::now() - begin;
        benchmark::DoNotOptimize(x);
    }
    state.counters["GHz"] = 1 / NanosecondsEach(time, double(state.iterations()) * kAdditions);
#else
    state.SkipWithError("the clock is measured on x86-64 only");
#endif
}
BENCHMARK(CoreClock)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
