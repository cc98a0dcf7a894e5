// A driver for counting the instructions of controller cycles on a bare-metal image: it feeds
// the engine QUENDIS's 17 x 17 grid of inputs, prints nothing and ends after the last point.
#include <cstdlib>

#include "fuzzy_engine.h"

static const float t[17] = {40, 45, 50, 55,  60,  65,  70,  75, 80,
                            85, 90, 95, 100, 105, 110, 115, 120};
static const float h[17] = {20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
static int t_inc = 0;
static int h_inc = 0;

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = t[t_inc];
    *Vo = h[h_inc];
}

void SetOutput(float)
{
    if (++h_inc < 17)
        return;
    h_inc = 0;
    if (++t_inc == 17)
        std::exit(0);
}
