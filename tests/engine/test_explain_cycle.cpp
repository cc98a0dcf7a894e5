// The explanation of a cycle against the cycle itself and against the cycle's steps written
// out with the public set operations: every field must have the same bits.
#include <cstring>

#include <gtest/gtest.h>

#include "check_inputs.h"
#include "cycle_driver.h"
#include "fuzzy_engine.h"

namespace
{

struct InputPair {
    float temperature, humidity;
};

// Comparing the bytes lets a NaN match its own copy and tells 0 from -0; the == operator would do
// the opposite in both cases.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameSetBits(const float *A, const float *B)
{
    return std::memcmp(A, B, kSetSize * sizeof(float)) == 0;
}

// The cycle's steps as the public operations define them: six GetMembership calls, the rules
// with strictly-greater replacement, three DoInferEngine and GetMaximum steps, DeFuzzyOutput.
struct StepByStep {
    float grade_t[3], grade_h[3], antecedent[kRuleCount], strength[3], O[kSetSize], FSo;
};

StepByStep ByTheOperations(float To, float Ho)
{
    // The zeroed strengths matter: a set whose rules all give 0 is never replaced below and must
    // end as a plain zero, just as the cycle leaves it.
    StepByStep s = {};
    for (int n = 0; n < 3; n++) {
        s.grade_t[n] = GetMembership(To, T, TEMPERATURE_SETS[n]);
        s.grade_h[n] = GetMembership(Ho, H, HUMIDITY_SETS[n]);
    }
    for (int r = 0; r < kRuleCount; r++) {
        const FuzzyRule &rule = RULES[r];
        // The product of two floats is exact in double, so float(a) is the single rounding. The
        // kNoSet branch takes the humidity grade alone, because kNoSet is no index into grade_t.
        const double a = rule.temperature_set == kNoSet ? double(s.grade_h[rule.humidity_set])
                                                        : double(s.grade_t[rule.temperature_set]) *
                                                              double(s.grade_h[rule.humidity_set]);
        s.antecedent[r] = float(a);
        if (a > double(s.strength[rule.fan_speed_set]))
            s.strength[rule.fan_speed_set] = float(a);
    }
    // Merging the first scaled set with ZERO starts the aggregate without reading s.O; the later
    // merges then write s.O over their own second operand. At 72 F and 45 % the strengths 0.45,
    // 0.3 and 0.1 build up {0.45, 0.45, 0.3, 0.1, 0.1}.
    float Rs[kSetSize];
    DoInferEngine(s.strength[0], LOW, Rs);
    GetMaximum(Rs, ZERO, s.O);
    DoInferEngine(s.strength[1], MED, Rs);
    GetMaximum(Rs, s.O, s.O);
    DoInferEngine(s.strength[2], HIGH, Rs);
    GetMaximum(Rs, s.O, s.O);
    // DeFuzzyOutput leaves its output alone when the aggregate is empty, so -1, which no centroid
    // over FS can equal, would remain and give that case away.
    s.FSo = -1;
    DeFuzzyOutput(FS, s.O, &s.FSo);
    return s;
}

TEST(ExplainControlCycleTest, EveryFieldHasTheBitsOfTheCycleAndOfItsSteps)
{
    const check_inputs::EdgeValues edges = check_inputs::CollectEdgeValues();
    InputPair p;
    for (int n = 0; check_inputs::InputsOfCheck(edges, n, &p.temperature, &p.humidity); n++) {
        const float fan_speed = RunCycle(p.temperature, p.humidity);
        float cycle_O[kSetSize];
        // The global O is copied before the explanation runs, so the comparison below still uses
        // what the cycle left there even if a later call were to write to it.
        std::memcpy(cycle_O, O, sizeof cycle_O);
        CycleExplanation E;
        ExplainControlCycle(p.temperature, p.humidity, &E);
        const StepByStep s = ByTheOperations(p.temperature, p.humidity);

        // A failed ASSERT ends the whole test at that pair, and this trace is what names the
        // inputs in the message.
        SCOPED_TRACE(testing::Message() << p.temperature << " F, " << p.humidity << " %");
        ASSERT_TRUE(SameBits(E.FSo, fan_speed));
        ASSERT_TRUE(SameBits(E.FSo, s.FSo));
        ASSERT_TRUE(SameSetBits(E.O, cycle_O));
        ASSERT_TRUE(SameSetBits(E.O, s.O));
        ASSERT_TRUE(SameBits(E.To, p.temperature) && SameBits(E.Ho, p.humidity));
        const float grades[6] = {E.T_COOL, E.T_WARM, E.T_HOT, E.H_DRY, E.H_MOIST, E.H_WET};
        for (int n = 0; n < 3; n++) {
            ASSERT_TRUE(SameBits(grades[n], s.grade_t[n])) << n;
            ASSERT_TRUE(SameBits(grades[3 + n], s.grade_h[n])) << n;
        }
        for (int r = 0; r < kRuleCount; r++)
            ASSERT_TRUE(SameBits(E.antecedent[r], s.antecedent[r])) << "rule " << r + 1;
        const float strengths[3] = {E.FS_LOW, E.FS_MED, E.FS_HIGH};
        for (int n = 0; n < 3; n++) {
            ASSERT_TRUE(SameBits(strengths[n], s.strength[n])) << n;
            // Rules are numbered from 1 here and 0 means that no rule raised the strength, hence
            // the rule - 1 in the lookups. The same number used as a zero-based index is already
            // the next rule: 4 stands for rule 4, while RULES[4] is rule 5.
            const int rule = E.deciding_rule[n];
            if (rule == 0) {
                ASSERT_EQ(strengths[n], 0);
            } else {
                ASSERT_EQ(RULES[rule - 1].fan_speed_set, n);
                ASSERT_TRUE(SameBits(strengths[n], E.antecedent[rule - 1]));
                // No later rule of that consequent came up to it.
                for (int later = rule; later < kRuleCount; later++) {
                    if (RULES[later].fan_speed_set == n) {
                        // An equal antecedent is allowed, since a tie leaves the earlier rule in
                        // place: at 90 F and 50 % rules 5 and 6 both give MED 0.25 and rule 5
                        // keeps it.
                        ASSERT_FALSE(E.antecedent[later] > strengths[n]) << "rule " << later + 1;
                    }
                }
            }
        }
    }
}

} // namespace
