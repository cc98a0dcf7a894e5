// The built-in knowledge base as the export writers see it: each variable with the identifier
// it takes in another tool, its unit, its universe and its sets, all from the engine's tables.
#ifndef EXPORT_EXPORT_VARIABLES_H
#define EXPORT_EXPORT_VARIABLES_H

#include <cstdio>

#include "fuzzy_engine.h"

struct ExportVariable {
    const char *name; // identifier in the written file
    const char *unit;
    const float *X; // breakpoints; the range is X[0]..X[kSetSize - 1]
    const float *const *sets;
    const char *const *set_names;
};

constexpr int kInputCount = 2;

// The inputs in the order a rule names them, and the output.
extern const ExportVariable kInputVariables[kInputCount];
extern const ExportVariable kFanSpeedVariable;

// The set of input number `input` that the rule reads, or kNoSet.
int RuleInputSet(const FuzzyRule &rule, int input);

// "if temperature is WARM and humidity is DRY then fan_speed is LOW": the words of a rule in
// FLL and, where keywords may be of either case, in FCL.
void WriteRuleInWords(std::FILE *out, const FuzzyRule &rule);

// xo as the shortest decimal text that reads back as the same float.
void WriteNumber(std::FILE *out, float xo);

// The lowest and the highest breakpoint of v, with `between` between them.
void WriteRange(std::FILE *out, const ExportVariable &v, const char *between);

// The five points of v's set number s, each as `open` x `comma` grade `close`.
void WriteSetPoints(std::FILE *out, const ExportVariable &v, int s, const char *open,
                    const char *comma, const char *close);

// The comment at the top of every export, each line after the format's comment mark: what the
// file holds, its units, the operators, and that `format` takes its own centroid where this
// controller takes a segment-midpoint one.
void WriteHeaderComment(std::FILE *out, const char *mark, const char *format);

// The trapezoid a, b, c, d whose shape equals the set's polyline over its universe: grade 0 at
// a and d, 1 from b to c; false when the set is not of that shape. A shoulder at an end of the
// universe has a == b or c == d there.
bool TrapezoidOfSet(const float *X, const float *A, float trapezoid[4]);

#endif
