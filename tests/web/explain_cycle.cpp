// Prints, for each temperature and humidity pair of its arguments, what the controller's
// explanation call gives, as one JSON object a line, for the browser test's expectations.
//
// Usage: explain_cycle TEMPERATURE HUMIDITY [TEMPERATURE HUMIDITY ...]
#include <cstdio>
#include <cstdlib>

#include "fuzzy_engine.h"

static void PrintList(const char *name, const float *values, int count)
{
    std::printf(",\"%s\":[", name);
    for (int i = 0; i < count; i++)
        std::printf("%s%.9g", i > 0 ? "," : "", double(values[i]));
    std::printf("]");
}

int main(int argc, char **argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: explain_cycle TEMPERATURE HUMIDITY ...\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        CycleExplanation E;
        ExplainControlCycle(std::strtof(argv[i], nullptr), std::strtof(argv[i + 1], nullptr), &E);
        const float strengths[] = {E.FS_LOW, E.FS_MED, E.FS_HIGH};
        std::printf("{\"To\":%.9g,\"Ho\":%.9g,\"FSo\":%.9g", double(E.To), double(E.Ho),
                    double(E.FSo));
        PrintList("antecedent", E.antecedent, kRuleCount);
        PrintList("strength", strengths, kSetsPerVariable);
        std::printf(",\"deciding\":[%d,%d,%d]}\n", E.deciding_rule[0], E.deciding_rule[1],
                    E.deciding_rule[2]);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
