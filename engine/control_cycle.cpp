// One cycle of the controller through the driver contract: the inputs from GetInputs, the
// inference, the aggregate into O, the fan speed to SetOutput.
#include "fuzzy_engine.h"
#include "inference.h"

// Carried over between cycles; always rewritten, since some rule fires for every input.
static float FSo = 0;

void RunControlCycle(void)
{
    float To, Ho;
    GetInputs(&To, &Ho);

    CycleExplanation cycle;
    cycle.FSo = FSo;
    inference::Infer(To, Ho, &cycle);
    FSo = cycle.FSo;
    // O is written once, and R ends as after the last of the three inference steps; each
    // element by name, so that the cycle's working values stay in registers.
    constexpr const float *last = knowledge_base::FAN_SPEED_SETS[kSetsPerVariable - 1];
    O[0] = cycle.O[0], O[1] = cycle.O[1], O[2] = cycle.O[2], O[3] = cycle.O[3], O[4] = cycle.O[4];
    R[0] = Scaled(last[0], cycle.FS_HIGH), R[1] = Scaled(last[1], cycle.FS_HIGH);
    R[2] = Scaled(last[2], cycle.FS_HIGH), R[3] = Scaled(last[3], cycle.FS_HIGH);
    R[4] = Scaled(last[4], cycle.FS_HIGH);
    SetOutput(FSo);
}
