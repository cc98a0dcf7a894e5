// IEC 61131-7's Fuzzy Control Language: each set a list of its five points, which the language
// holds at the end grades outside them, as this controller does.
#include "export_writers.h"

#include "export_variables.h"

static void WriteRangeAndTerms(std::FILE *out, const ExportVariable &v)
{
    std::fputs("  RANGE := (", out);
    WriteRange(out, v, " .. ");
    std::fputs(");\n", out);
    for (int s = 0; s < kSetsPerVariable; s++) {
        std::fprintf(out, "  TERM %s :=", v.set_names[s]);
        WriteSetPoints(out, v, s, " (", ", ", ")");
        std::fputs(";\n", out);
    }
}

// Comments are written as //, which fuzzylite reads and the language's (* *) it does not;
// keywords are of either case in the language, and fuzzylite reads rules in lower case only.
void WriteFcl(std::FILE *out)
{
    WriteHeaderComment(out, "//", "IEC 61131-7's FCL");
    std::fputs("FUNCTION_BLOCK fuzzyfan\n\nVAR_INPUT\n", out);
    for (const ExportVariable &v : kInputVariables)
        std::fprintf(out, "  %s : REAL; // %s\n", v.name, v.unit);
    std::fprintf(out, "END_VAR\n\nVAR_OUTPUT\n  %s : REAL; // %s\nEND_VAR\n\n",
                 kFanSpeedVariable.name, kFanSpeedVariable.unit);
    for (const ExportVariable &v : kInputVariables) {
        std::fprintf(out, "FUZZIFY %s\n", v.name);
        WriteRangeAndTerms(out, v);
        std::fputs("END_FUZZIFY\n\n", out);
    }
    // Some rule fires for every input, so the default is never taken. fuzzyfan would keep the
    // previous fan speed, the language's NC, which fuzzylite reads only after a number.
    std::fprintf(out, "DEFUZZIFY %s\n", kFanSpeedVariable.name);
    WriteRangeAndTerms(out, kFanSpeedVariable);
    std::fputs("  METHOD : COG;\n  ACCU : MAX;\n  DEFAULT := 0;\nEND_DEFUZZIFY\n\n", out);
    std::fputs("RULEBLOCK rules\n  AND : PROD;\n  OR : MAX;\n  ACT : PROD;\n", out);
    for (int n = 0; n < kRuleCount; n++) {
        std::fprintf(out, "  RULE %d : ", n + 1);
        WriteRuleInWords(out, RULES[n]);
        std::fputs(";\n", out);
    }
    std::fputs("END_RULEBLOCK\n\nEND_FUNCTION_BLOCK\n", out);
}
