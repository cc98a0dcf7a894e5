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
    // O is written once, and R ends as after the last of the three inference steps.
    constexpr const float *last = knowledge_base::FAN_SPEED_SETS[kSetsPerVariable - 1];
    const float last_scaled[kSetSize] = {
        Scaled(last[0], cycle.FS_HIGH), Scaled(last[1], cycle.FS_HIGH),
        Scaled(last[2], cycle.FS_HIGH), Scaled(last[3], cycle.FS_HIGH),
        Scaled(last[4], cycle.FS_HIGH)};
    for (int k = 0; k < kSetSize; k++) {
        O[k] = cycle.O[k];
        R[k] = last_scaled[k];
    }
    SetOutput(FSo);
}
