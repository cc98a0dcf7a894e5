// The .fis files of MATLAB's Fuzzy Logic Toolbox: each set as the trapmf or trimf that equals
// its polyline over the variable's range, since the format has no polyline of its own.
#include "export_writers.h"

#include <cstdlib>

#include "export_variables.h"

static void WriteVariable(std::FILE *out, const char *section, const ExportVariable &v)
{
    std::fprintf(out, "[%s]\nName='%s'\nRange=[", section, v.name);
    WriteRange(out, v, " ");
    std::fprintf(out, "]\nNumMFs=%d\n", kSetsPerVariable);
    for (int s = 0; s < kSetsPerVariable; s++) {
        float shape[4];
        if (!TrapezoidOfSet(v.X, v.sets[s], shape)) {
            std::fprintf(stderr, "fuzzyfan-export: the set %s is no trapezoid, which .fis needs\n",
                         v.set_names[s]);
            std::exit(1);
        }
        bool triangle = shape[1] == shape[2];
        std::fprintf(out, "MF%d='%s':'%s',[", s + 1, v.set_names[s], triangle ? "trimf" : "trapmf");
        for (int i = 0; i < 4; i++) {
            if (triangle && i == 2)
                continue;
            if (i > 0)
                std::fputc(' ', out);
            WriteNumber(out, shape[i]);
        }
        std::fputs("]\n", out);
    }
    std::fputc('\n', out);
}

// A rule row: the set number (1-based, 0 where the rule does not read the input) of each
// input, of the output, the weight, and 1 for AND.
static void WriteRuleRow(std::FILE *out, const FuzzyRule &rule)
{
    for (int input = 0; input < kInputCount; input++) {
        int set = RuleInputSet(rule, input);
        std::fprintf(out, "%s%d", input > 0 ? " " : "", set == kNoSet ? 0 : set + 1);
    }
    std::fprintf(out, ", %d (1) : 1\n", rule.fan_speed_set + 1);
}

void WriteFis(std::FILE *out)
{
    WriteHeaderComment(out, "%", "MATLAB's .fis");
    std::fprintf(out,
                 "%% Outside a variable's range the shoulders fall to 0 where fuzzyfan's sets\n"
                 "%% keep their end grades; inside it they are the same.\n\n"
                 "[System]\nName='fuzzyfan'\nType='mamdani'\nVersion=2.0\nNumInputs=%d\n"
                 "NumOutputs=1\nNumRules=%d\nAndMethod='prod'\nOrMethod='max'\n"
                 "ImpMethod='prod'\nAggMethod='max'\nDefuzzMethod='centroid'\n\n",
                 kInputCount, kRuleCount);
    char section[16];
    for (int input = 0; input < kInputCount; input++) {
        std::snprintf(section, sizeof section, "Input%d", input + 1);
        WriteVariable(out, section, kInputVariables[input]);
    }
    WriteVariable(out, "Output1", kFanSpeedVariable);
    std::fputs("[Rules]\n", out);
    for (const FuzzyRule &rule : RULES)
        WriteRuleRow(out, rule);
}
