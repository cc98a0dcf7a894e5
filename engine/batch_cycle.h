// The two paths of ComputeFanSpeeds, for the call itself and for the tests that hold each of
// them to the single cycle.
#ifndef BATCH_CYCLE_H
#define BATCH_CYCLE_H

#include <cfloat>

#include "fuzzy_engine.h"

// The lanes path is built with Highway: with dynamic dispatch over every instruction set the
// compiler knows where the build links libhwy (FUZZYFAN_HIGHWAY_DISPATCH), otherwise for the
// build's own instruction set where Highway's headers are found. Not where floats are computed
// wider than they are stored (the x87), nor where the build asks for none.
#if !defined(FUZZYFAN_NO_HIGHWAY) && FLT_EVAL_METHOD == 0 &&                                       \
    (defined(FUZZYFAN_HIGHWAY_DISPATCH) || __has_include(<hwy/highway.h>))
#define FUZZYFAN_HAS_LANES_PATH 1
#else
#define FUZZYFAN_HAS_LANES_PATH 0
#endif

// The portable path: the shared inference, one input after another.
void ComputeFanSpeedsOneByOne(const float *To, const float *Ho, float *FSo, int count);

#if FUZZYFAN_HAS_LANES_PATH
// As many inputs at a time as the chosen instruction set's registers hold in double, a last
// short group padded.
void ComputeFanSpeedsInLanes(const float *To, const float *Ho, float *FSo, int count);

// The instruction set the lanes path runs on this machine, such as "AVX3" or "NEON".
const char *LanesTargetName();

// The lanes path's grades of count values of one input in its three sets (COOL WARM HOT for the
// temperature, DRY MOIST WET for the humidity): grades[n][i].
enum class BatchInput { kTemperature, kHumidity };
constexpr int kMostGradedValues = 64;
void GradesInLanes(BatchInput input, const float *xo, int count,
                   float grades[kSetsPerVariable][kMostGradedValues]);
#endif

#endif
