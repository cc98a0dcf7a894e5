// Run against a copy of the engine whose rule table has an eighth rule, IF temperature is HOT
// AND humidity is WET THEN fan speed is LOW: the public table must hold the rule the inference
// fires, and the explanation must show it firing. Prints the first disagreement; exit status 1.
#include <cstdio>

#include "fuzzy_engine.h"
#include "knowledge_base.h"

int main()
{
    int failures = 0;
    for (int r = 0; r < kRuleCount; r++) {
        const FuzzyRule p = RULES[r], k = knowledge_base::RULES[r];
        if (p.temperature_set != k.temperature_set || p.humidity_set != k.humidity_set ||
            p.fan_speed_set != k.fan_speed_set) {
            std::printf("rule %d: public {%d,%d,%d}, running {%d,%d,%d}\n", r + 1,
                        p.temperature_set, p.humidity_set, p.fan_speed_set, k.temperature_set,
                        k.humidity_set, k.fan_speed_set);
            failures++;
        }
    }
    // At 110 F and 90 % HOT and WET are 1, so the new rule's antecedent is 1 and LOW's strength.
    CycleExplanation E;
    ExplainControlCycle(110, 90, &E);
    if (kRuleCount != 8 || E.antecedent[kRuleCount - 1] != 1 || E.FS_LOW != 1 ||
        E.deciding_rule[0] != 8) {
        std::printf("the eighth rule did not fire: antecedent %g, LOW %g, deciding rule %d\n",
                    double(E.antecedent[kRuleCount - 1]), double(E.FS_LOW), E.deciding_rule[0]);
        failures++;
    }
    std::printf("%s\n", failures == 0 ? "public and running tables agree" : "FAIL");
    return failures == 0 ? 0 : 1;
}
