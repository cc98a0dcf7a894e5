// The controller I/O contract for the engine's tests: GetInputs gives the inputs RunCycle was
// handed, SetOutput keeps the output.
#include "cycle_driver.h"

#include <gtest/gtest.h>

#include "fuzzy_engine.h"

namespace
{

float input_temperature, input_humidity;
float last_output;
int outputs_seen;

} // namespace

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = input_temperature;
    *Vo = input_humidity;
}

void SetOutput(float Yo)
{
    last_output = Yo;
    outputs_seen++;
}

float RunCycle(float temperature, float humidity)
{
    input_temperature = temperature;
    input_humidity = humidity;
    const int before = outputs_seen;
    RunControlCycle();
    EXPECT_EQ(outputs_seen, before + 1);
    return last_output;
}
