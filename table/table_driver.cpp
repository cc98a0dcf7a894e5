// QUENDIS: drives the engine over a 17 x 17 grid of temperature and humidity and prints
// the fan speeds as the controller's control surface, one temperature per line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzzy_engine.h"

static const float t[17] = {40, 45, 50, 55,  60,  65,  70,  75, 80,
                            85, 90, 95, 100, 105, 110, 115, 120};
static const float h[17] = {20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
static short t_inc = 0;
static short h_inc = 0;

// A table that never reached its reader must not end with status 0.
static void FailOnWriteError(int written)
{
    if (written >= 0 && !ferror(stdout))
        return;
    int error = errno;
    std::fprintf(stderr, "quendis: cannot write standard output: %s\n", std::strerror(error));
    std::exit(1);
}

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = t[t_inc];
    *Vo = h[h_inc];
}

void SetOutput(float Yo)
{
    if (h_inc == 16) {
        FailOnWriteError(std::printf("% 8.2f\n", double(Yo)));
        h_inc = 0;
        if (t_inc == 16) {
            FailOnWriteError(std::fflush(stdout) == 0 ? 0 : -1);
            std::exit(0);
        }
        t_inc++;
    } else {
        FailOnWriteError(std::printf("% 8.2f", double(Yo)));
        h_inc++;
    }
}
