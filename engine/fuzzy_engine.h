// The fuzzy fan-speed controller: set operations, knowledge base, control cycle and the
// three-function contract through which a driver feeds the engine and takes its output.
#ifndef FUZZY_ENGINE_H
#define FUZZY_ENGINE_H

// Every fuzzy set is five grades over a universe of five non-decreasing breakpoints; its
// membership function is the polyline through them, held constant outside the universe.
constexpr int kSetSize = 5;

// Grade of xo: A[0] left of X[0], A[4] right of X[4] or for NaN, otherwise linear inside
// the last segment X[i] <= xo <= X[i+1] that contains xo.
float GetMembership(float xo, const float *X, const float *A);

// C[i] = max(A[i], B[i]); C may be the same array as A or B.
void GetMaximum(const float *A, const float *B, float *C);

// O[i] = C[i] * Wo: the consequent scaled (not clipped) by the rule strength.
void DoInferEngine(float Wo, const float *C, float *O);

// *Yo = sum(mid_i * mean_i) / sum(mean_i) over the four segments, where mid_i is the
// segment's midpoint and mean_i the mean of its two end grades; *Yo is left alone when
// every grade is zero.
void DeFuzzyOutput(const float *Y, const float *B, float *Yo);

// Universes: temperature (F), relative humidity (%), fan speed (rpm).
extern const float T[kSetSize];
extern const float H[kSetSize];
extern const float FS[kSetSize];

// The fuzzy sets of the three variables, and the empty set.
extern const float COOL[kSetSize], WARM[kSetSize], HOT[kSetSize];
extern const float DRY[kSetSize], MOIST[kSetSize], WET[kSetSize];
extern const float LOW[kSetSize], MED[kSetSize], HIGH[kSetSize];
extern const float ZERO[kSetSize];

// Working sets: the consequent being scaled, and the aggregated output of the latest cycle.
extern float R[kSetSize];
extern float O[kSetSize];

// The rule base as data. Rules 1..7 are RULES[0..6], fired in that order.
constexpr int kRuleCount = 7;
constexpr int kSetsPerVariable = 3;
constexpr int kNoSet = -1; // a rule that does not read that input

// IF temperature is TEMPERATURE_SETS[temperature_set] AND humidity is HUMIDITY_SETS[humidity_set]
// THEN fan speed is FAN_SPEED_SETS[fan_speed_set]; rule 1 has temperature_set == kNoSet.
struct FuzzyRule {
    int temperature_set, humidity_set, fan_speed_set;
};
extern const FuzzyRule RULES[kRuleCount];

// Each variable's sets in order (COOL WARM HOT / DRY MOIST WET / LOW MED HIGH) and their names.
extern const float *const TEMPERATURE_SETS[kSetsPerVariable];
extern const float *const HUMIDITY_SETS[kSetsPerVariable];
extern const float *const FAN_SPEED_SETS[kSetsPerVariable];
extern const char *const TEMPERATURE_SET_NAMES[kSetsPerVariable]; // "COOL", "WARM", "HOT"
extern const char *const HUMIDITY_SET_NAMES[kSetsPerVariable];    // "DRY", "MOIST", "WET"
extern const char *const FAN_SPEED_SET_NAMES[kSetsPerVariable];   // "LOW", "MED", "HIGH"

// What one controller cycle computes for the inputs To, Ho, bit for bit.
struct CycleExplanation {
    float To, Ho;                // the inputs
    float T_COOL, T_WARM, T_HOT; // grades
    float H_DRY, H_MOIST, H_WET;
    float antecedent[kRuleCount];        // rule n's antecedent at [n - 1]
    float FS_LOW, FS_MED, FS_HIGH;       // strengths
    int deciding_rule[kSetsPerVariable]; // for LOW, MED, HIGH: the rule number 1..7 that set the
                                         // strength, 0 when none did (the strength stayed 0)
    float O[kSetSize];                   // the aggregated output set
    float FSo;                           // the fan speed
};

// Fills *E with what RunControlCycle computes for To and Ho, without calling the driver or
// touching R, O or the cycle's own state. Where no rule fires, which these tables never allow,
// the cycle keeps its previous fan speed and E->FSo is 0.
void ExplainControlCycle(float To, float Ho, CycleExplanation *E);

// FSo[i] = the fan speed of a controller cycle with inputs To[i], Ho[i], for i = 0..count-1,
// bit for bit as RunControlCycle gives it, without calling the driver or touching R or O. Where
// the build has vector lanes, as many inputs as they hold are computed at a time.
void ComputeFanSpeeds(const float *To, const float *Ho, float *FSo, int count);

// One controller cycle: GetInputs, fuzzify, fire the seven rules, aggregate into O,
// defuzzify, SetOutput. The engine's main calls it for ever after InitController.
void RunControlCycle(void);

// The controller I/O contract, defined by the driver that is linked with the engine.
void InitController(void);
void GetInputs(float *Uo, float *Vo);
void SetOutput(float Yo);

#endif
