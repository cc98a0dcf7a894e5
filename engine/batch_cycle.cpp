// The batch call: many independent controller cycles, sixteen at a time where the machine has
// AVX2 (batch_cycle_avx2.cpp), otherwise one after another through the shared inference.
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
#if FUZZYFAN_HAS_AVX2_PATH
    if (BatchHasAvx2()) {
        ComputeFanSpeedsAvx2(To, Ho, FSo, count);
        return;
    }
#endif
    ComputeFanSpeedsOneByOne(To, Ho, FSo, count);
}
