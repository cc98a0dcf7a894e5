// The two paths of ComputeFanSpeeds, for the call itself and for the tests that hold each of
// them to the single cycle.
#ifndef BATCH_CYCLE_H
#define BATCH_CYCLE_H

// The AVX2 path exists on x86-64 with a compiler that builds single functions for AVX2; the
// machine it runs on is asked at run time.
#define FUZZYFAN_HAS_AVX2_PATH 0

// The portable path: the shared inference, one input after another.
void ComputeFanSpeedsOneByOne(const float *To, const float *Ho, float *FSo, int count);

#if FUZZYFAN_HAS_AVX2_PATH
// Whether this machine and its operating system run AVX2 instructions.
bool BatchHasAvx2();

// Eight inputs at a time in AVX2 registers, the rest one by one; only where BatchHasAvx2().
void ComputeFanSpeedsAvx2(const float *To, const float *Ho, float *FSo, int count);
#endif

#endif
