// The batch call: many independent controller cycles, side by side in vector lanes where the
// build has them (batch_cycle_lanes.cpp), otherwise one after another through the same
// inference.
#include "batch_cycle.h"

#include "fuzzy_engine.h"
#include "inference.h"

void ComputeFanSpeedsOneByOne(const float *To, const float *Ho, float *FSo, int count)
{
    for (int i = 0; i < count; i++) {
        CycleExplanation cycle;
        cycle.FSo = 0;
        inference::Infer(To[i], Ho[i], &cycle);
        FSo[i] = cycle.FSo;
    }
}

void ComputeFanSpeeds(const float *To, const float *Ho, float *FSo, int count)
{
#if FUZZYFAN_HAS_LANES_PATH
    ComputeFanSpeedsInLanes(To, Ho, FSo, count);
#else
    ComputeFanSpeedsOneByOne(To, Ho, FSo, count);
#endif
}
