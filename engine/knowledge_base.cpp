// The knowledge base under its public names, expanded from the same lists as knowledge_base.h's
// constants, and the working sets R and O. This unit holds data only, so a program that reads
// the tables links no driver.
#include "knowledge_base.h"

#include "fuzzy_engine.h"

#undef KNOWLEDGE_BASE_ARRAY
#define KNOWLEDGE_BASE_ARRAY(name, ...) const float name[kSetSize] = {__VA_ARGS__};

KNOWLEDGE_BASE_UNIVERSES(KNOWLEDGE_BASE_ARRAY)
KNOWLEDGE_BASE_TEMPERATURE_SETS(KNOWLEDGE_BASE_ARRAY)
KNOWLEDGE_BASE_HUMIDITY_SETS(KNOWLEDGE_BASE_ARRAY)
KNOWLEDGE_BASE_FAN_SPEED_SETS(KNOWLEDGE_BASE_ARRAY)

const FuzzyRule RULES[kRuleCount] = {KNOWLEDGE_BASE_RULES(KNOWLEDGE_BASE_RULE)};

const float *const TEMPERATURE_SETS[kSetsPerVariable] = {
    KNOWLEDGE_BASE_TEMPERATURE_SETS(KNOWLEDGE_BASE_NAME)};
const float *const HUMIDITY_SETS[kSetsPerVariable] = {
    KNOWLEDGE_BASE_HUMIDITY_SETS(KNOWLEDGE_BASE_NAME)};
const float *const FAN_SPEED_SETS[kSetsPerVariable] = {
    KNOWLEDGE_BASE_FAN_SPEED_SETS(KNOWLEDGE_BASE_NAME)};
const char *const TEMPERATURE_SET_NAMES[kSetsPerVariable] = {
    KNOWLEDGE_BASE_TEMPERATURE_SETS(KNOWLEDGE_BASE_TEXT)};
const char *const HUMIDITY_SET_NAMES[kSetsPerVariable] = {
    KNOWLEDGE_BASE_HUMIDITY_SETS(KNOWLEDGE_BASE_TEXT)};
const char *const FAN_SPEED_SET_NAMES[kSetsPerVariable] = {
    KNOWLEDGE_BASE_FAN_SPEED_SETS(KNOWLEDGE_BASE_TEXT)};

float R[kSetSize];
float O[kSetSize];
