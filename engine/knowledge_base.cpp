// The knowledge base under its public names, and the working sets R and O. This unit holds
// data only, so a program that reads the tables links no driver.
#include "knowledge_base.h"

#include "fuzzy_engine.h"

// The five values of one of knowledge_base.h's arrays, as an initialiser of a public array.
#define FIVE_VALUES_OF(table)                                                                      \
    {                                                                                              \
        knowledge_base::table[0], knowledge_base::table[1], knowledge_base::table[2],              \
            knowledge_base::table[3], knowledge_base::table[4]                                     \
    }

const float T[kSetSize] = FIVE_VALUES_OF(T);
const float H[kSetSize] = FIVE_VALUES_OF(H);
const float FS[kSetSize] = FIVE_VALUES_OF(FS);

const float COOL[kSetSize] = FIVE_VALUES_OF(COOL);
const float WARM[kSetSize] = FIVE_VALUES_OF(WARM);
const float HOT[kSetSize] = FIVE_VALUES_OF(HOT);
const float DRY[kSetSize] = FIVE_VALUES_OF(DRY);
const float MOIST[kSetSize] = FIVE_VALUES_OF(MOIST);
const float WET[kSetSize] = FIVE_VALUES_OF(WET);
const float LOW[kSetSize] = FIVE_VALUES_OF(LOW);
const float MED[kSetSize] = FIVE_VALUES_OF(MED);
const float HIGH[kSetSize] = FIVE_VALUES_OF(HIGH);
const float ZERO[kSetSize] = FIVE_VALUES_OF(ZERO);

#undef FIVE_VALUES_OF

const FuzzyRule RULES[kRuleCount] = {
    knowledge_base::RULES[0], knowledge_base::RULES[1], knowledge_base::RULES[2],
    knowledge_base::RULES[3], knowledge_base::RULES[4], knowledge_base::RULES[5],
    knowledge_base::RULES[6],
};

const float *const TEMPERATURE_SETS[kSetsPerVariable] = {COOL, WARM, HOT};
const float *const HUMIDITY_SETS[kSetsPerVariable] = {DRY, MOIST, WET};
const float *const FAN_SPEED_SETS[kSetsPerVariable] = {LOW, MED, HIGH};
const char *const TEMPERATURE_SET_NAMES[kSetsPerVariable] = {"COOL", "WARM", "HOT"};
const char *const HUMIDITY_SET_NAMES[kSetsPerVariable] = {"DRY", "MOIST", "WET"};
const char *const FAN_SPEED_SET_NAMES[kSetsPerVariable] = {"LOW", "MED", "HIGH"};

float R[kSetSize];
float O[kSetSize];
