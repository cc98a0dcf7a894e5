// Running TARVELO's driver in the display tests: a fixture that resets the driver and the
// in-memory backend, and a record of the screen and state at every wait for a key.
#ifndef TESTS_DISPLAY_DRIVER_RUN_H
#define TESTS_DISPLAY_DRIVER_RUN_H

#include <vector>

#include <gtest/gtest.h>

#include "graphics.h"
#include "screen_check.h"

// What the driver showed while it waited for a key.
struct Wait {
    Screen screen;
    float t, h, fs;
    float O[5];
};

// The screen and the driver's state now.
Wait CurrentWait(void);

// One scripted input: a key's bytes, or (no bytes) a pointer event.
struct ScriptedInput {
    std::vector<int> key;
    PointerEvent pointer;
};

// Scripts the inputs in order and then the key 'x', so that running cycles until the script
// is used up delivers every input at a wait of its own and ends on a plain cycle.
void QueueInputsThenX(const std::vector<ScriptedInput> &inputs);

// Closed screen, empty key script, driver back at temperature 72, humidity 45, fan speed 250.
void ResetDriver(void);

// Opens the driver's screen (InitController) and records every later wait into *waits.
void StartDriver(std::vector<Wait> *waits);

// Presses one key (its bytes) and runs the engine cycle that waits for it.
void Press(const std::vector<int> &key);

// Starts the driver afresh at these values and draws its start-up picture with the output
// overlays of a cycle that gave the fan speed fs and the output set O: what every wait for a
// key must show for them.
void DrawFreshPicture(float t, float h, float fs, const float *O);

class DriverTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ResetDriver();
    }
    void TearDown() override
    {
        ResetDriver();
    }
};

#endif
