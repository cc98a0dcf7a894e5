// fuzzylite's FLL: each set a Discrete term through its five points, which fuzzylite holds at
// its end grades outside them, as this controller does.
#include "export_writers.h"

#include "export_variables.h"

static void WriteRangeLines(std::FILE *out, const ExportVariable &v)
{
    std::fputs("  range: ", out);
    WriteRange(out, v, " ");
    std::fputs("\n  lock-range: false\n", out);
}

static void WriteTerms(std::FILE *out, const ExportVariable &v)
{
    for (int s = 0; s < kSetsPerVariable; s++) {
        std::fprintf(out, "  term: %s Discrete", v.set_names[s]);
        WriteSetPoints(out, v, s, " ", " ", "");
        std::fputc('\n', out);
    }
}

void WriteFll(std::FILE *out)
{
    WriteHeaderComment(out, "#", "fuzzylite's FLL");
    std::fputs("Engine: fuzzyfan\n", out);
    for (const ExportVariable &v : kInputVariables) {
        std::fprintf(out, "InputVariable: %s\n  enabled: true\n", v.name);
        WriteRangeLines(out, v);
        WriteTerms(out, v);
    }
    const ExportVariable &v = kFanSpeedVariable;
    std::fprintf(out, "OutputVariable: %s\n  enabled: true\n", v.name);
    WriteRangeLines(out, v);
    // A resolution of one rpm per step, over the whole fan-speed range.
    std::fprintf(out,
                 "  aggregation: Maximum\n  defuzzifier: Centroid %d\n  default: nan\n"
                 "  lock-previous: false\n",
                 int(v.X[kSetSize - 1] - v.X[0]));
    WriteTerms(out, v);
    std::fputs("RuleBlock: rules\n  enabled: true\n  conjunction: AlgebraicProduct\n"
               "  disjunction: Maximum\n  implication: AlgebraicProduct\n  activation: General\n",
               out);
    for (const FuzzyRule &rule : RULES) {
        std::fputs("  rule: ", out);
        WriteRuleInWords(out, rule);
        std::fputc('\n', out);
    }
}
