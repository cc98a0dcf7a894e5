// Fuzz target: TARVELO's driver on the in-memory screen, fed the stream as key bytes (lead
// bytes 0 and 224 and a lead byte last included) with pointer events mixed in, one event per
// wait or many at once in bursts longer than the keyboard queue, as keys typed while the
// program was stopped arrive. A model follows every event: at each wait the driver's inputs
// must be the model's, so no key is lost or misread, and the screen must be the picture a
// fresh start draws for those values with that cycle's output overlays, so no exclusive-or
// drawing leaves a trace. Fresh pictures are kept for the whole fuzzing run, as the runs
// revisit the same few thousand states. An input may start one key from a corner of the
// inputs' ranges, so that its few cycles reach the limits.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include "driver_run.h"
#include "fuzz_bytes.h"
#include "fuzzy_engine.h"
#include "graphics.h"
#include "memory_backend.h"
#include "pointer_keys.h"
#include "tarvelo_driver.h"

namespace
{

// A byte that starts a pointer event; followed by an even byte it is the key byte itself.
constexpr std::uint8_t kPointerEscape = 0xFF;
// A byte that starts or ends a burst: the events between arrive at one wait.
constexpr std::uint8_t kBurstToggle = 0xFE;
// A byte followed by a count n and a key: that key n + 1 times, so that a short input can
// make a burst longer than the queue.
constexpr std::uint8_t kRepeat = 0xFD;
// The core's key queue: the fuzzing build makes it small, so that short inputs overfill it.
#ifdef FUZZYFAN_KEY_QUEUE_SIZE
constexpr int kKeyQueueSize = FUZZYFAN_KEY_QUEUE_SIZE;
#else
constexpr int kKeyQueueSize = 256;
#endif
// Bound the events and the controller cycles of one input (a pointer event may stand for
// eighty key presses), past a burst of two queues, so that the fuzzer keeps its pace; a run
// that reaches the bound ends there, its remaining events unread.
constexpr int kMaxScriptedEvents = 2 * kKeyQueueSize + 32;
constexpr int kMaxCycles = 2 * kKeyQueueSize;
// A first byte followed by a choice of start: the driver starts one key from a corner of the
// inputs' ranges, so that the few cycles of an input reach their limits.
constexpr std::uint8_t kStartNearLimits = 0xFC;
struct Start {
    float t, h;
};
constexpr Start kStarts[] = {{41, 21}, {41, 99}, {119, 21}, {119, 99}};
static_assert(std::size(kStarts) < kMemorySavedScreens, "a saved screen for every start");
// Pressed once the script is used up, so that the last wait returns; the driver ignores it.
constexpr int kIdleKey = 'x';

// The codes of the arrow keys and the universes they move in, written from the program's
// description: up and down move the temperature within 40..120, right and left the
// humidity within 20..100, one unit per key.
constexpr int kUp = 72 + 128, kDown = 80 + 128, kRight = 77 + 128, kLeft = 75 + 128;

// What the program must have done with the events delivered so far.
struct Model {
    float t, h;
    bool after_lead; // a lead byte came, its scan code not yet
    int drag_input;  // the input a drag goes on in (0 temperature, 1 humidity), or -1
};

// The pointer's inputs as the program's screen lays them out: each input chart and gauge.
struct ModelInputs {
    PointerInput inputs[2];
};

ModelInputs InputsOf(Model *model)
{
    return {{{319, 0, 10, 170, T, &model->t, kUp, kDown},
             {319, 150, 110, 170, H, &model->h, kRight, kLeft}}};
}

void PressKey(Model *model, int code)
{
    float *value = code == kUp || code == kDown ? &model->t : &model->h;
    float low = value == &model->t ? 40.0f : 20.0f;
    float high = value == &model->t ? 120.0f : 100.0f;
    if (code == kUp || code == kRight)
        *value = std::min(*value + 1.0f, high);
    else if (code == kDown || code == kLeft)
        *value = std::max(*value - 1.0f, low);
}

void ModelKeyByte(Model *model, int byte)
{
    if (model->after_lead) {
        model->after_lead = false;
        PressKey(model, byte | 128);
    } else if (byte == 0 || byte == 224) {
        model->after_lead = true;
    } else {
        PressKey(model, byte);
    }
}

// The arrow presses the pointer stands for (pointer_keys.h, tested on its own); a pointer
// event between a lead byte and its scan code is passed over, and motion with no button
// held is no event at all.
void ModelPointer(Model *model, const PointerEvent &event)
{
    if (model->after_lead || (event.action == kPointerMotion && event.buttons == 0))
        return;
    ModelInputs inputs = InputsOf(model);
    PointerDrag drag{model->drag_input < 0 ? nullptr : &inputs.inputs[model->drag_input]};
    ArrowPresses presses = ArrowPressesForPointer(event, inputs.inputs, 2, &drag);
    model->drag_input = drag.input == nullptr ? -1 : int(drag.input - inputs.inputs);
    for (int i = 0; i < presses.count; i++)
        PressKey(model, presses.key);
}

// One scripted event, as the model sees it.
struct Event {
    bool is_pointer;
    int byte;
    PointerEvent pointer;
};

struct Run {
    std::vector<Event> events; // in script order
    int queued;                // events handed to the memory backend
    std::size_t applied;       // events the model has followed
    Model model;
    bool finished;
    struct Unchecked {
        std::array<std::uint32_t, 3 + kSetSize> state;
        std::size_t screen;
        std::size_t wait;
    };
    std::vector<Unchecked> unchecked; // waits whose fresh picture is not yet known
    std::size_t waits;
};

// The bits of the inputs, the output and its grades: what a fresh picture is drawn from.
using StateBits = std::array<std::uint32_t, 3 + kSetSize>;

// Fresh pictures by the bits of their state, kept across inputs.
std::map<StateBits, std::size_t> g_pictures;
// The state and the screen hash of the latest wait checked.
StateBits g_last_state;
std::size_t g_last_screen;

StateBits CurrentState(void)
{
    StateBits bits;
    float values[3 + kSetSize] = {t_cur, h_cur, fs_cur};
    std::copy(O, O + kSetSize, values + 3);
    std::memcpy(bits.data(), values, sizeof values);
    return bits;
}

// Screens are told apart by a hash of their indices, eight at a time in four independent
// lanes, read in one pass straight from the screen.
#if defined(__clang__)
// The hash reads only the screen's own array within its bounds, so the address and pointer
// checks would only slow it down.
__attribute__((no_sanitize("address", "undefined")))
#endif
std::size_t
ScreenHash(void)
{
    constexpr std::size_t kScreenBytes = std::size_t(kScreenWidth) * kScreenHeight;
    static_assert(kScreenBytes % 32 == 0, "the hash takes the screen 32 bytes at a time");
    const std::uint8_t *pixels = ScreenPixels();
    std::uint64_t lanes[4] = {1, 2, 3, 4};
    for (std::size_t i = 0; i < kScreenBytes; i += 32)
        for (int lane = 0; lane < 4; lane++) {
            std::uint64_t word;
            std::memcpy(&word, pixels + i + 8 * lane, sizeof word);
            lanes[lane] = (lanes[lane] ^ word) * 0x100000001B3ULL;
        }
    std::uint64_t hash = 0;
    for (std::uint64_t lane : lanes)
        hash = (hash ^ lane) * 0x9E3779B97F4A7C15ULL;
    return std::size_t(hash);
}

[[noreturn]] void Fail(const Run &run, const char *what)
{
    std::fprintf(stderr, "wait %zu (t %g, h %g; model t %g, h %g): %s\n", run.waits, t_cur, h_cur,
                 run.model.t, run.model.h, what);
    std::abort();
}

void CheckWait(void *context)
{
    Run *run = static_cast<Run *>(context);
    // Every event handed over before this wait has been read and acted on.
    std::size_t delivered = std::size_t(run->queued - MemoryPendingKeys());
    for (; run->applied < delivered && run->applied < run->events.size(); run->applied++) {
        const Event &event = run->events[run->applied];
        if (event.is_pointer)
            ModelPointer(&run->model, event.pointer);
        else
            ModelKeyByte(&run->model, event.byte);
    }
    if (t_cur != run->model.t || h_cur != run->model.h)
        Fail(*run, "the inputs are not those of the keys and pointer events delivered");
    // Most waits show the state and the screen of the wait before them (a key that moves
    // nothing, an input at its limit): only a state or a screen hash that differs from that
    // wait's is held against the fresh picture of its state.
    StateBits state = CurrentState();
    std::size_t screen = ScreenHash();
    if (state != g_last_state || screen != g_last_screen) {
        auto known = g_pictures.find(state);
        if (known == g_pictures.end())
            run->unchecked.push_back({state, screen, run->waits});
        else if (known->second != screen)
            Fail(*run, "the screen is not the fresh picture of its state");
        g_last_state = state;
        g_last_screen = screen;
    }
    run->waits++;
    if (MemoryPendingKeys() == 0) {
        run->finished = true;
        MemoryQueueKey({kIdleKey});
        run->queued++;
        run->events.push_back({false, kIdleKey, PointerEvent()});
    }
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

void QueueByte(Run *run, int byte)
{
    MemoryQueueKey({byte});
    run->events.push_back({false, byte, PointerEvent()});
    run->queued++;
}

// Queues the stream as single key bytes, pointer events and bursts. A Q or q that would be
// read as a key of its own ends the program, so it is left out; after a lead byte it is a
// scan code.
void QueueStream(FuzzBytes *in, Run *run)
{
    bool after_lead = false, in_burst = false;
    auto queue_key = [&](int byte) {
        if (!after_lead && (byte == 'Q' || byte == 'q'))
            return;
        QueueByte(run, byte);
        after_lead = !after_lead && (byte == 0 || byte == 224);
    };
    while (FuzzBytesLeft(in) && run->queued < kMaxScriptedEvents) {
        std::uint8_t byte = TakeByte(in);
        if (byte == kPointerEscape && TakeByte(in) % 2 == 1) {
            PointerEvent event = TakePointer(in);
            MemoryQueuePointer(event);
            run->events.push_back({true, 0, event});
            run->queued++;
            continue;
        }
        if (byte == kBurstToggle) {
            in_burst = !in_burst;
            in_burst ? MemoryStartBurst() : MemoryEndBurst();
            continue;
        }
        if (byte == kRepeat) {
            int count = TakeByte(in) + 1;
            int key[2] = {TakeByte(in), -1};
            if (key[0] == 0 || key[0] == 224)
                key[1] = TakeByte(in);
            for (int i = 0; i < count && run->queued < kMaxScriptedEvents; i++)
                for (int part : key)
                    if (part >= 0)
                        queue_key(part);
            continue;
        }
        queue_key(byte);
    }
    MemoryEndBurst();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Each start-up picture is drawn once; every run starts from a copy of its own.
    static bool started = false;
    if (!started) {
        for (int slot = 0; slot <= int(std::size(kStarts)); slot++) {
            ResetDriver();
            if (slot > 0) {
                t_cur = kStarts[slot - 1].t;
                h_cur = kStarts[slot - 1].h;
            }
            InitController();
            MemorySaveScreen(slot);
        }
        started = true;
    }
    FuzzBytes in = {data, size};
    Start start = {kStartTemperature, kStartHumidity};
    int slot = 0;
    if (size >= 2 && data[0] == kStartNearLimits) {
        slot = 1 + data[1] % int(std::size(kStarts));
        start = kStarts[slot - 1];
        in = {data + 2, size - 2};
    }
    MemoryResetBackend();
    ResetTarveloDriver();
    t_cur = start.t;
    h_cur = start.h;
    MemoryRestoreScreen(slot);
    Run run{};
    run.model = {start.t, start.h, false, -1};
    QueueStream(&in, &run);
    MemorySetWaitHook(CheckWait, &run);
    for (int cycle = 0; !run.finished && cycle < kMaxCycles; cycle++)
        RunControlCycle();
    MemorySetWaitHook(nullptr, nullptr);

    // States seen for the first time get their fresh picture now, once the run is over.
    for (const Run::Unchecked &wait : run.unchecked) {
        auto known = g_pictures.find(wait.state);
        if (known == g_pictures.end()) {
            float values[3 + kSetSize];
            std::memcpy(values, wait.state.data(), sizeof values);
            DrawFreshPicture(values[0], values[1], values[2], values + 3);
            known = g_pictures.emplace(wait.state, ScreenHash()).first;
        }
        if (known->second != wait.screen) {
            std::fprintf(stderr, "wait %zu: the screen is not the fresh picture of its state\n",
                         wait.wait);
            std::abort();
        }
    }
    // What the run allocated is freed within it, so that libFuzzer suspects no leak.
    MemoryResetBackend();
    return 0;
}
