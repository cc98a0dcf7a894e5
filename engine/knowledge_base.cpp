// The built-in knowledge base: three universes, ten fuzzy sets, and the working sets.
#include "fuzzy_engine.h"

const float T[kSetSize] = {40, 60, 80, 100, 120};
const float H[kSetSize] = {20, 40, 60, 80, 100};
const float FS[kSetSize] = {250, 500, 750, 1000, 1250};

const float COOL[kSetSize] = {1, 1, 0, 0, 0};
const float WARM[kSetSize] = {0, 0, 1, 0, 0};
const float HOT[kSetSize] = {0, 0, 0, 1, 1};

const float DRY[kSetSize] = {1, 1, 0, 0, 0};
const float MOIST[kSetSize] = {0, 0, 1, 0, 0};
const float WET[kSetSize] = {0, 0, 0, 1, 1};

const float LOW[kSetSize] = {1, 1, 0, 0, 0};
const float MED[kSetSize] = {0, 0, 1, 0, 0};
const float HIGH[kSetSize] = {0, 0, 0, 1, 1};

const float ZERO[kSetSize] = {0, 0, 0, 0, 0};

float R[kSetSize];
float O[kSetSize];
