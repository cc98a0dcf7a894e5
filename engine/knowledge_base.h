// The built-in knowledge base as compile-time constants: three universes, ten fuzzy sets and
// the seven-row rule table. Each is written once below, as a list that both these constants and
// the public names of fuzzy_engine.h (knowledge_base.cpp) expand, so the two cannot differ; a
// list whose length the public header does not declare stops the build with a message. Every
// engine unit that computes with the knowledge base includes this header, so slopes, flat
// segments and midpoints fold into constants there.
#ifndef KNOWLEDGE_BASE_H
#define KNOWLEDGE_BASE_H

#include <initializer_list>

#include "fuzzy_engine.h"

// The universes, as ARRAY(name, breakpoints...): temperature (F), relative humidity (%), fan
// speed (rpm), and the empty set.
#define KNOWLEDGE_BASE_UNIVERSES(ARRAY)                                                            \
    ARRAY(T, 40, 60, 80, 100, 120)                                                                 \
    ARRAY(H, 20, 40, 60, 80, 100)                                                                  \
    ARRAY(FS, 250, 500, 750, 1000, 1250)                                                           \
    ARRAY(ZERO, 0, 0, 0, 0, 0)

// Each variable's sets in the order the rule table numbers them, as ARRAY(name, grades...).
#define KNOWLEDGE_BASE_TEMPERATURE_SETS(ARRAY)                                                     \
    ARRAY(COOL, 1, 1, 0, 0, 0)                                                                     \
    ARRAY(WARM, 0, 0, 1, 0, 0)                                                                     \
    ARRAY(HOT, 0, 0, 0, 1, 1)
#define KNOWLEDGE_BASE_HUMIDITY_SETS(ARRAY)                                                        \
    ARRAY(DRY, 1, 1, 0, 0, 0)                                                                      \
    ARRAY(MOIST, 0, 0, 1, 0, 0)                                                                    \
    ARRAY(WET, 0, 0, 0, 1, 1)
#define KNOWLEDGE_BASE_FAN_SPEED_SETS(ARRAY)                                                       \
    ARRAY(LOW, 1, 1, 0, 0, 0)                                                                      \
    ARRAY(MED, 0, 0, 1, 0, 0)                                                                      \
    ARRAY(HIGH, 0, 0, 0, 1, 1)

// The rules in firing order, as RULE(temperature set, humidity set, fan-speed set): IF
// temperature AND humidity THEN fan speed; NO reads no temperature.
#define KNOWLEDGE_BASE_RULES(RULE)                                                                 \
    RULE(NO, WET, HIGH) /* 1: wet air needs the fan high whatever the temperature */               \
    RULE(COOL, DRY, MED)                                                                           \
    RULE(COOL, MOIST, HIGH)                                                                        \
    RULE(WARM, DRY, LOW)                                                                           \
    RULE(WARM, MOIST, MED)                                                                         \
    RULE(HOT, DRY, MED)                                                                            \
    RULE(HOT, MOIST, HIGH)

// The expansions: an array of five floats, its name in a list, its name as text, the number
// of a set as NAME_SET, and a rule as a FuzzyRule of those numbers.
#define KNOWLEDGE_BASE_ARRAY(name, ...) constexpr float name[kSetSize] = {__VA_ARGS__};
#define KNOWLEDGE_BASE_CHECK_SIZE(name, ...)                                                       \
    static_assert(std::initializer_list<float>{__VA_ARGS__}.size() == kSetSize,                    \
                  #name " must have kSetSize values, as fuzzy_engine.h declares every set");
#define KNOWLEDGE_BASE_NAME(name, ...) name,
#define KNOWLEDGE_BASE_TEXT(name, ...) #name,
#define KNOWLEDGE_BASE_COUNT(name, ...) +1
#define KNOWLEDGE_BASE_NUMBER(name, ...) name##_SET,
#define KNOWLEDGE_BASE_RULE(t, h, f)                                                               \
    FuzzyRule{knowledge_base::t##_SET, knowledge_base::h##_SET, knowledge_base::f##_SET},

namespace knowledge_base
{

KNOWLEDGE_BASE_UNIVERSES(KNOWLEDGE_BASE_ARRAY)
KNOWLEDGE_BASE_TEMPERATURE_SETS(KNOWLEDGE_BASE_ARRAY)
KNOWLEDGE_BASE_HUMIDITY_SETS(KNOWLEDGE_BASE_ARRAY)
KNOWLEDGE_BASE_FAN_SPEED_SETS(KNOWLEDGE_BASE_ARRAY)

KNOWLEDGE_BASE_UNIVERSES(KNOWLEDGE_BASE_CHECK_SIZE)
KNOWLEDGE_BASE_TEMPERATURE_SETS(KNOWLEDGE_BASE_CHECK_SIZE)
KNOWLEDGE_BASE_HUMIDITY_SETS(KNOWLEDGE_BASE_CHECK_SIZE)
KNOWLEDGE_BASE_FAN_SPEED_SETS(KNOWLEDGE_BASE_CHECK_SIZE)

static_assert(0 KNOWLEDGE_BASE_TEMPERATURE_SETS(KNOWLEDGE_BASE_COUNT) == kSetsPerVariable &&
                  0 KNOWLEDGE_BASE_HUMIDITY_SETS(KNOWLEDGE_BASE_COUNT) == kSetsPerVariable &&
                  0 KNOWLEDGE_BASE_FAN_SPEED_SETS(KNOWLEDGE_BASE_COUNT) == kSetsPerVariable,
              "each variable must have kSetsPerVariable sets, as fuzzy_engine.h declares");
static_assert(0 KNOWLEDGE_BASE_RULES(KNOWLEDGE_BASE_COUNT) == kRuleCount,
              "the rule table must have kRuleCount rows, as fuzzy_engine.h declares");

// Each variable's sets in the order the rule table numbers them, and those numbers.
constexpr const float *TEMPERATURE_SETS[kSetsPerVariable] = {
    KNOWLEDGE_BASE_TEMPERATURE_SETS(KNOWLEDGE_BASE_NAME)};
constexpr const float *HUMIDITY_SETS[kSetsPerVariable] = {
    KNOWLEDGE_BASE_HUMIDITY_SETS(KNOWLEDGE_BASE_NAME)};
constexpr const float *FAN_SPEED_SETS[kSetsPerVariable] = {
    KNOWLEDGE_BASE_FAN_SPEED_SETS(KNOWLEDGE_BASE_NAME)};

constexpr int NO_SET = kNoSet;
enum TemperatureSet { KNOWLEDGE_BASE_TEMPERATURE_SETS(KNOWLEDGE_BASE_NUMBER) };
enum HumiditySet { KNOWLEDGE_BASE_HUMIDITY_SETS(KNOWLEDGE_BASE_NUMBER) };
enum FanSpeedSet { KNOWLEDGE_BASE_FAN_SPEED_SETS(KNOWLEDGE_BASE_NUMBER) };

constexpr FuzzyRule RULES[kRuleCount] = {KNOWLEDGE_BASE_RULES(KNOWLEDGE_BASE_RULE)};

} // namespace knowledge_base

#endif
