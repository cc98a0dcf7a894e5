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

// One controller cycle: GetInputs, fuzzify, fire the seven rules, aggregate into O,
// defuzzify, SetOutput. The engine's main calls it for ever after InitController.
void RunControlCycle(void);

// The controller I/O contract, defined by the driver that is linked with the engine.
void InitController(void);
void GetInputs(float *Uo, float *Vo);
void SetOutput(float Yo);

#endif
