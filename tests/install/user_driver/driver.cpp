// A driver of one's own for the installed engine: one controller cycle at 72 F and 45 %,
// then print the fan speed and end the process.
#include <cstdio>
#include <cstdlib>
#include <fuzzy_engine.h>

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = 72.0f; // temperature, F
    *Vo = 45.0f; // relative humidity, %
}

void SetOutput(float Yo)
{
    std::printf("fan speed %.3f rpm\n", double(Yo));
    std::exit(0);
}
