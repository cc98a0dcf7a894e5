// A driver that walks every integer temperature and humidity pair and prints the bits of
// each crisp output, so that engines built with different flags can be compared.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzzy_engine.h"

static int temperature = 40;
static int humidity = 20;

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = float(temperature);
    *Vo = float(humidity);
}

void SetOutput(float Yo)
{
    std::uint32_t bits;
    std::memcpy(&bits, &Yo, sizeof bits);
    std::printf("%d %d %08x\n", temperature, humidity, unsigned(bits));
    if (++humidity > 100) {
        humidity = 20;
        if (++temperature > 120)
            std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
}
