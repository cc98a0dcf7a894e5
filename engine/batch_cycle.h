// The two paths of ComputeFanSpeeds, for the call itself and for the tests that hold each of
// them to the single cycle.
#ifndef BATCH_CYCLE_H
#define BATCH_CYCLE_H

#include "fuzzy_engine.h"

// The AVX2 path exists on x86-64 with a compiler that builds single functions for AVX2; the
// machine it runs on is asked at run time. Every other target has the portable path only.
#if defined(__x86_64__) && defined(__GNUC__)
#define FUZZYFAN_HAS_AVX2_PATH 1
#else
#define FUZZYFAN_HAS_AVX2_PATH 0
#endif

// The portable path: the shared inference, one input after another.
void ComputeFanSpeedsOneByOne(const float *To, const float *Ho, float *FSo, int count);

#if FUZZYFAN_HAS_AVX2_PATH
// Whether this machine and its operating system run AVX2 instructions.
bool BatchHasAvx2();

// Sixteen inputs at a time in AVX2 registers, a last short group padded to sixteen; only
// where BatchHasAvx2().
void ComputeFanSpeedsAvx2(const float *To, const float *Ho, float *FSo, int count);

// The AVX2 path's grades of eight values of one input in its three sets (COOL WARM HOT for the
// temperature, DRY MOIST WET for the humidity): grades[n][lane]. Only where BatchHasAvx2().
enum class BatchInput { kTemperature, kHumidity };
void GradesAvx2(BatchInput input, const float xo[8], float grades[kSetsPerVariable][8]);
#endif

#endif
