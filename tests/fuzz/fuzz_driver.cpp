// Fuzz target: TARVELO's driver on the in-memory screen, fed the stream as key bytes (lead
// bytes 0 and 224 and a lead byte last included) with pointer events mixed in. At every
// wait for a key the screen must be what a fresh start draws for the values reached, with
// that cycle's output overlays: no exclusive-or drawing may leave a trace.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "driver_run.h"
#include "fuzz_bytes.h"
#include "fuzzy_engine.h"
#include "graphics.h"
#include "memory_backend.h"
#include "tarvelo_driver.h"

namespace
{

// A byte that starts a pointer event; followed by an even byte it is the key byte itself.
constexpr std::uint8_t kPointerEscape = 0xFF;
// Pressed once the script is used up, so that the last wait returns; the driver ignores it.
constexpr int kIdleKey = 'x';

// The driver's values at a wait, which decide the picture it must show.
struct DriverState {
    float t, h, fs;
    float O[kSetSize];
};

std::vector<std::uint32_t> StateBits(const DriverState &state)
{
    const float *values[] = {&state.t, &state.h, &state.fs};
    std::vector<std::uint32_t> bits;
    for (const float *value : values) {
        std::uint32_t word;
        std::memcpy(&word, value, sizeof word);
        bits.push_back(word);
    }
    for (float grade : state.O) {
        std::uint32_t word;
        std::memcpy(&word, &grade, sizeof word);
        bits.push_back(word);
    }
    return bits;
}

// Screens are compared by a hash of their indices: a run may wait a thousand times, and
// copies of every screen would cost the fuzzer most of its time.
std::size_t ScreenHash(void)
{
    const char *pixels = reinterpret_cast<const char *>(ScreenPixels());
    return std::hash<std::string_view>()(std::string_view(pixels, kScreenWidth * kScreenHeight));
}

struct WaitSeen {
    DriverState state;
    std::size_t screen;
};

struct Run {
    std::vector<WaitSeen> waits;
    bool finished;
};

void RecordWait(void *context)
{
    Run *run = static_cast<Run *>(context);
    WaitSeen wait;
    wait.state = {t_cur, h_cur, fs_cur, {}};
    std::copy(O, O + kSetSize, wait.state.O);
    wait.screen = ScreenHash();
    run->waits.push_back(std::move(wait));
    if (MemoryPendingKeys() == 0) {
        run->finished = true;
        MemoryQueueKey({kIdleKey});
    }
}

// The start-up picture for the state, drawn afresh, with the output overlays of its cycle.
std::size_t FreshPicture(const DriverState &state)
{
    DrawFreshPicture(state.t, state.h, state.fs, state.O);
    return ScreenHash();
}

PointerEvent TakePointer(FuzzBytes *in)
{
    PointerEvent event;
    event.action = TakeByte(in) % 6;
    event.x = TakeInt(in);
    event.y = TakeInt(in);
    event.buttons = TakeByte(in) % 2 ? TakeByte(in) % 8 : TakeInt(in);
    event.wheel = TakeByte(in) % 2 ? int(TakeByte(in)) - 128 : TakeInt(in);
    return event;
}

// Queues the stream as single key bytes and pointer events. A Q or q that would be read as
// a key of its own ends the program, so it is left out; after a lead byte it is a scan code.
void QueueStream(FuzzBytes *in)
{
    bool after_lead = false;
    while (FuzzBytesLeft(in)) {
        std::uint8_t byte = TakeByte(in);
        if (byte == kPointerEscape && TakeByte(in) % 2 == 1) {
            MemoryQueuePointer(TakePointer(in));
            continue;
        }
        if (!after_lead && (byte == 'Q' || byte == 'q'))
            continue;
        MemoryQueueKey({byte});
        after_lead = !after_lead && (byte == 0 || byte == 224);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ResetDriver();
    FuzzBytes in = {data, size};
    QueueStream(&in);
    Run run = {{}, false};
    InitController();
    MemorySetWaitHook(RecordWait, &run);
    while (!run.finished)
        RunControlCycle();
    MemorySetWaitHook(nullptr, nullptr);

    // Pictures of states seen before are kept, as long runs revisit the same few states.
    std::map<std::vector<std::uint32_t>, std::size_t> pictures;
    for (std::size_t i = 0; i < run.waits.size(); i++) {
        const WaitSeen &wait = run.waits[i];
        if (!(wait.state.t >= T[0] && wait.state.t <= T[4] && wait.state.h >= H[0] &&
              wait.state.h <= H[4])) {
            std::fprintf(stderr, "wait %zu: temperature %g or humidity %g left its universe\n", i,
                         wait.state.t, wait.state.h);
            std::abort();
        }
        std::vector<std::uint32_t> key = StateBits(wait.state);
        auto found = pictures.find(key);
        if (found == pictures.end())
            found = pictures.emplace(key, FreshPicture(wait.state)).first;
        if (wait.screen != found->second) {
            std::fprintf(stderr,
                         "wait %zu (t %g, h %g, fs %g): the screen is not the fresh picture of "
                         "its state\n",
                         i, wait.state.t, wait.state.h, wait.state.fs);
            std::abort();
        }
    }
    ResetDriver();
    return 0;
}
