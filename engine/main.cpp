// The engine's entry point: start the linked driver, then run controller cycles until the
// driver ends the process.
#include "fuzzy_engine.h"

int main(int, char **)
{
    InitController();
    for (;;)
        RunControlCycle();
}
