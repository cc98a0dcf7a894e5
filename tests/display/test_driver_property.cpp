// Property of TARVELO's driver under thousands of seeded random keys and pointer events from
// assorted start states: while it waits, the screen is always the start-up picture for the
// current values plus that cycle's output overlays, so no exclusive-or drawing ever leaves a
// trace.
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "driver_run.h"
#include "fuzzy_engine.h"
#include "graphics.h"
#include "memory_backend.h"
#include "tarvelo_driver.h"

namespace
{

constexpr unsigned kSeed = 20240611;
constexpr int kSegments = 50;
constexpr int kKeysPerSegment = 60;

const int kArrowScanCodes[] = {72, 75, 77, 80};
const int kArrowCodes[] = {200, 203, 205, 208};

int Uniform(std::mt19937 &rng, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Arrows (extended with either lead byte, or as plain bytes), other extended keys, and
// plain bytes other than the lead bytes and the quit keys. Arrows lean towards one
// direction per run, so that the runs reach the ends of the universes.
std::vector<int> RandomKey(std::mt19937 &rng, int favoured_arrow)
{
    int lead = Uniform(rng, 0, 1) ? 0 : 224;
    int kind = Uniform(rng, 0, 9);
    if (kind < 5) {
        int arrow = Uniform(rng, 0, 2) ? favoured_arrow : Uniform(rng, 0, 3);
        if (Uniform(rng, 0, 4) == 0)
            return {kArrowCodes[arrow]};
        return {lead, kArrowScanCodes[arrow]};
    }
    if (kind < 7)
        return {lead, Uniform(rng, 0, 255)};
    for (;;) {
        int byte = Uniform(rng, 1, 255);
        if (byte != 224 && byte != 'Q' && byte != 'q')
            return {byte};
    }
}

using Input = ScriptedInput;

// Mostly over the two input charts and their gauges, where the pointer moves the inputs,
// sometimes anywhere in or around the picture.
PointerEvent RandomPointer(std::mt19937 &rng)
{
    PointerEvent event{};
    event.action = Uniform(rng, kPointerPress, kPointerWheel);
    if (Uniform(rng, 0, 3) == 0) {
        event.x = Uniform(rng, -40, 680);
        event.y = Uniform(rng, -40, 520);
    } else if (Uniform(rng, 0, 2) == 0) {
        event.x = Uniform(rng, 0, 200);
        event.y = Uniform(rng, 160, 320);
    } else {
        event.x = Uniform(rng, 340, 620);
        event.y = Uniform(rng, 20, 290);
    }
    if (event.action == kPointerPress || event.action == kPointerRelease)
        event.buttons =
            Uniform(rng, 0, 3) ? kPointerLeft : Uniform(rng, kPointerLeft, kPointerRight);
    else if (event.action == kPointerMotion)
        event.buttons = Uniform(rng, 0, 3) ? 1 : Uniform(rng, 0, 7);
    else
        event.wheel = Uniform(rng, -3, 3);
    return event;
}

Input RandomInput(std::mt19937 &rng, int favoured_arrow)
{
    if (Uniform(rng, 0, 4) == 0)
        return {{}, RandomPointer(rng)};
    return {RandomKey(rng, favoured_arrow), PointerEvent()};
}

float RandomStart(std::mt19937 &rng, const float *X)
{
    const float edges[] = {X[0], X[0] + 0.5f, X[4] - 0.5f, X[4], X[2]};
    switch (Uniform(rng, 0, 2)) {
    case 0:
        return edges[Uniform(rng, 0, 4)];
    case 1:
        return float(Uniform(rng, int(X[0]), int(X[4])));
    default:
        return std::uniform_real_distribution<float>(X[0], X[4])(rng);
    }
}

Screen ReferencePicture(const Wait &wait)
{
    DrawFreshPicture(wait.t, wait.h, wait.fs, wait.O);
    return MemoryScreenSnapshot();
}

std::string Describe(const Input &input)
{
    std::ostringstream text;
    if (input.key.empty()) {
        const PointerEvent &p = input.pointer;
        text << "pointer action " << p.action << " at (" << p.x << ", " << p.y << ") buttons "
             << p.buttons << " wheel " << p.wheel;
    }
    for (int byte : input.key)
        text << byte << " ";
    return text.str();
}

TEST_F(DriverTest, EveryWaitShowsTheStartUpPictureForTheCurrentValuesPlusTheOverlays)
{
    std::mt19937 rng(kSeed);
    for (int segment = 0; segment < kSegments; segment++) {
        ResetDriver();
        float t = RandomStart(rng, T), h = RandomStart(rng, H), fs = RandomStart(rng, FS);
        int favoured_arrow = Uniform(rng, 0, 3);
        std::vector<Input> inputs;
        for (int i = 0; i < kKeysPerSegment; i++)
            inputs.push_back(RandomInput(rng, favoured_arrow));

        t_cur = t;
        h_cur = h;
        fs_cur = fs;
        std::vector<Wait> waits;
        StartDriver(&waits);
        QueueInputsThenX(inputs);
        while (MemoryPendingKeys() > 0) {
            RunControlCycle();
            ASSERT_GE(t_cur, T[0]);
            ASSERT_LE(t_cur, T[4]);
            ASSERT_GE(h_cur, H[0]);
            ASSERT_LE(h_cur, H[4]);
        }
        MemorySetWaitHook(nullptr, nullptr);
        ASSERT_EQ(waits.size(), inputs.size() + 1);

        for (std::size_t i = 0; i < waits.size(); i++) {
            Screen reference = ReferencePicture(waits[i]);
            if (waits[i].screen == reference)
                continue;
            FAIL() << "run " << segment << " from t " << t << ", h " << h << ", fs " << fs
                   << ": wait " << i << " (t " << waits[i].t << ", h " << waits[i].h << ", fs "
                   << waits[i].fs << ") after " << (i ? Describe(inputs[i - 1]) : "none") << ": "
                   << SameScreen(waits[i].screen, reference).message();
        }
    }
}

} // namespace
