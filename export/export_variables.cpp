// The knowledge base's variables for the export writers, and what the writers share.
#include "export_variables.h"

#include <cstdlib>

// Ties the engine's tables to the names and units used in exports, and does the text formatting
// and shape analysis that the writers share. An input's index in this array is also the index
// RuleInputSet takes, so the two must keep the same order: 0 is temperature, 1 is humidity. The
// printing functions do not report failed writes; those stay in the stream's error state for the
// caller to check.
const ExportVariable kInputVariables[kInputCount] = {
    {"temperature", "degrees Fahrenheit", T, TEMPERATURE_SETS, TEMPERATURE_SET_NAMES},
    {"humidity", "percent relative humidity", H, HUMIDITY_SETS, HUMIDITY_SET_NAMES},
};
const ExportVariable kFanSpeedVariable = {"fan_speed", "rpm", FS, FAN_SPEED_SETS,
                                          FAN_SPEED_SET_NAMES};

int RuleInputSet(const FuzzyRule &rule, int input)
{
    return input == 0 ? rule.temperature_set : rule.humidity_set;
}

void WriteRuleInWords(std::FILE *out, const FuzzyRule &rule)
{
    std::fputs("if", out);
    bool first_clause = true;
    for (int input = 0; input < kInputCount; input++) {
        int set = RuleInputSet(rule, input);
        if (set == kNoSet)
            continue;
        // The flag, not the input's index, decides on the "and": a rule that reads only humidity
        // must begin "if humidity is" although humidity is the second input.
        if (!first_clause)
            std::fputs(" and", out);
        const ExportVariable &v = kInputVariables[input];
        std::fprintf(out, " %s is %s", v.name, v.set_names[set]);
        first_clause = false;
    }
    const ExportVariable &v = kFanSpeedVariable;
    std::fprintf(out, " then %s is %s", v.name, v.set_names[rule.fan_speed_set]);
}

void WriteNumber(std::FILE *out, float xo)
{
    char text[32];
    // Whole numbers, which every table here holds, without an exponent.
    if (xo == float(long(xo)) && xo > -1e7f && xo < 1e7f) {
        std::fprintf(out, "%ld", long(xo));
        return;
    }
    // Nine significant digits are enough to tell any two floats apart, so a finite value leaves
    // the loop with text that reads back exactly. For 0.25, one digit reads back as another float
    // and two digits give "0.25".
    for (int digits = 1; digits <= 9; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(xo));
        if (std::strtof(text, nullptr) == xo)
            break;
    }
    std::fputs(text, out);
}

void WriteRange(std::FILE *out, const ExportVariable &v, const char *between)
{
    WriteNumber(out, v.X[0]);
    std::fputs(between, out);
    WriteNumber(out, v.X[kSetSize - 1]);
}

void WriteSetPoints(std::FILE *out, const ExportVariable &v, int s, const char *open,
                    const char *comma, const char *close)
{
    for (int i = 0; i < kSetSize; i++) {
        std::fputs(open, out);
        WriteNumber(out, v.X[i]);
        std::fputs(comma, out);
        WriteNumber(out, v.sets[s][i]);
        std::fputs(close, out);
    }
}

void WriteHeaderComment(std::FILE *out, const char *mark, const char *format)
{
    const char *const lines[] = {
        "The built-in knowledge base of the fuzzyfan controller, written by fuzzyfan-export.",
        "Inputs: temperature in degrees Fahrenheit, humidity in percent relative humidity;",
        "output: fan speed in rpm. Each set is the polyline through its five points.",
        "AND is the product, OR the maximum; a rule scales its consequent by its strength,",
        "and the scaled sets are merged by maximum.",
        nullptr,
        "fuzzyfan defuzzifies with a segment-midpoint centroid: the midpoints of the four",
        "segments of the fan-speed universe, weighted by the mean of each segment's two end",
        "grades. This format has no such method, so this file takes its centroid, the centre",
        "of the area under the merged set, which gives fan speeds a little different from",
        "fuzzyfan's; fuzzyfan-export(1) gives the differences.",
    };
    std::fprintf(out, "%s fuzzyfan knowledge base in %s\n", mark, format);
    // The null entry prints the mark alone, so the blank line between the paragraphs is still a
    // comment in the target format.
    for (const char *line : lines)
        std::fprintf(out, "%s%s%s\n", mark, line ? " " : "", line ? line : "");
    std::fputc('\n', out);
}

bool TrapezoidOfSet(const float *X, const float *A, float trapezoid[4])
{
    int first_one = -1, last_one = -1;
    for (int i = 0; i < kSetSize; i++) {
        if (A[i] != 0 && A[i] != 1)
            return false;
        if (A[i] == 1) {
            // The ones must be neighbours: grades 1, 0, 1 fail at i = 2, where last_one is still 0
            // and not 1.
            if (first_one < 0)
                first_one = i;
            else if (last_one != i - 1)
                return false;
            last_one = i;
        }
    }
    if (first_one < 0)
        return false;
    // The feet are the breakpoints next to the run of ones. With X = 0, 10, 20, 30, 40, grades 0,
    // 1, 1, 0, 0 give 0, 10, 20, 30, and the left shoulder 1, 1, 0, 0, 0 gives 0, 0, 10, 20.
    trapezoid[0] = X[first_one > 0 ? first_one - 1 : 0];
    trapezoid[1] = X[first_one];
    trapezoid[2] = X[last_one];
    trapezoid[3] = X[last_one < kSetSize - 1 ? last_one + 1 : kSetSize - 1];
    return true;
}
