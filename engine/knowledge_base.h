// The built-in knowledge base: three universes and ten fuzzy sets, defined as compile-time
// constants. Only control_cycle.cpp includes this file, so the tables are defined once for
// the program and the cycle is compiled with their values in view.
#ifndef KNOWLEDGE_BASE_H
#define KNOWLEDGE_BASE_H

#include "fuzzy_engine.h"

// Declared extern in fuzzy_engine.h, so these constants are the engine's global tables.
constexpr float T[kSetSize] = {40, 60, 80, 100, 120};
constexpr float H[kSetSize] = {20, 40, 60, 80, 100};
constexpr float FS[kSetSize] = {250, 500, 750, 1000, 1250};

constexpr float COOL[kSetSize] = {1, 1, 0, 0, 0};
constexpr float WARM[kSetSize] = {0, 0, 1, 0, 0};
constexpr float HOT[kSetSize] = {0, 0, 0, 1, 1};

constexpr float DRY[kSetSize] = {1, 1, 0, 0, 0};
constexpr float MOIST[kSetSize] = {0, 0, 1, 0, 0};
constexpr float WET[kSetSize] = {0, 0, 0, 1, 1};

constexpr float LOW[kSetSize] = {1, 1, 0, 0, 0};
constexpr float MED[kSetSize] = {0, 0, 1, 0, 0};
constexpr float HIGH[kSetSize] = {0, 0, 0, 1, 1};

constexpr float ZERO[kSetSize] = {0, 0, 0, 0, 0};

#endif
