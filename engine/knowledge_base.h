// The built-in knowledge base as compile-time constants: three universes, ten fuzzy sets and
// the seven-row rule table. Every engine unit that computes with it includes this header, so
// slopes, flat segments and midpoints fold into constants there; knowledge_base.cpp gives the
// same values the public names of fuzzy_engine.h.
#ifndef KNOWLEDGE_BASE_H
#define KNOWLEDGE_BASE_H

#include "fuzzy_engine.h"

namespace knowledge_base
{

// Universes: temperature (F), relative humidity (%), fan speed (rpm).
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

// Each variable's sets in the order the rule table numbers them.
constexpr const float *TEMPERATURE_SETS[kSetsPerVariable] = {COOL, WARM, HOT};
constexpr const float *HUMIDITY_SETS[kSetsPerVariable] = {DRY, MOIST, WET};
constexpr const float *FAN_SPEED_SETS[kSetsPerVariable] = {LOW, MED, HIGH};

constexpr int COOL_SET = 0, WARM_SET = 1, HOT_SET = 2;
constexpr int DRY_SET = 0, MOIST_SET = 1, WET_SET = 2;
constexpr int LOW_SET = 0, MED_SET = 1, HIGH_SET = 2;

// The rules in firing order: IF temperature AND humidity THEN fan speed.
constexpr FuzzyRule RULES[kRuleCount] = {
    {kNoSet, WET_SET, HIGH_SET},     // 1: wet air needs the fan high whatever the temperature
    {COOL_SET, DRY_SET, MED_SET},    // 2
    {COOL_SET, MOIST_SET, HIGH_SET}, // 3
    {WARM_SET, DRY_SET, LOW_SET},    // 4
    {WARM_SET, MOIST_SET, MED_SET},  // 5
    {HOT_SET, DRY_SET, MED_SET},     // 6
    {HOT_SET, MOIST_SET, HIGH_SET},  // 7
};

} // namespace knowledge_base

#endif
