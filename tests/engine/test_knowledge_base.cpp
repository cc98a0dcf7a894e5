// Tests of the knowledge base, the rule table and the explanation of a cycle. This program
// defines no InitController, GetInputs or SetOutput: it links only the engine's tables, set
// operations and explanation, and would fail to link if any of them pulled in the cycle.
#include <cstring>

#include <gtest/gtest.h>

#include "float_compare.h"
#include "fuzzy_engine.h"

namespace
{

bool SameSet(const float *A, const float (&expected)[5])
{
    return std::memcmp(A, expected, sizeof expected) == 0;
}

TEST(KnowledgeBaseTest, UniversesAndSetsHoldTheirBreakpointsAndGrades)
{
    struct Table {
        const char *name;
        const float *values;
        float expected[5];
    };
    const Table tables[] = {
        {"T", T, {40, 60, 80, 100, 120}},        {"H", H, {20, 40, 60, 80, 100}},
        {"FS", FS, {250, 500, 750, 1000, 1250}}, {"COOL", COOL, {1, 1, 0, 0, 0}},
        {"WARM", WARM, {0, 0, 1, 0, 0}},         {"HOT", HOT, {0, 0, 0, 1, 1}},
        {"DRY", DRY, {1, 1, 0, 0, 0}},           {"MOIST", MOIST, {0, 0, 1, 0, 0}},
        {"WET", WET, {0, 0, 0, 1, 1}},           {"LOW", LOW, {1, 1, 0, 0, 0}},
        {"MED", MED, {0, 0, 1, 0, 0}},           {"HIGH", HIGH, {0, 0, 0, 1, 1}},
        {"ZERO", ZERO, {0, 0, 0, 0, 0}},
    };
    for (const Table &t : tables)
        EXPECT_TRUE(SameSet(t.values, t.expected)) << t.name;
}

TEST(KnowledgeBaseTest, EachSetIsAnArrayOfItsOwn)
{
    const float *const sets[] = {COOL, WARM, HOT, DRY, MOIST, WET, LOW, MED, HIGH, ZERO};
    for (const float *a : sets)
        for (const float *b : sets)
            EXPECT_TRUE(a == b || a + kSetSize <= b || b + kSetSize <= a);
}

TEST(KnowledgeBaseTest, SetListsNameTheSetsInOrder)
{
    const float *const temperature[] = {COOL, WARM, HOT};
    const float *const humidity[] = {DRY, MOIST, WET};
    const float *const fan_speed[] = {LOW, MED, HIGH};
    const char *const names[3][3] = {
        {"COOL", "WARM", "HOT"}, {"DRY", "MOIST", "WET"}, {"LOW", "MED", "HIGH"}};
    for (int n = 0; n < kSetsPerVariable; n++) {
        EXPECT_EQ(TEMPERATURE_SETS[n], temperature[n]);
        EXPECT_EQ(HUMIDITY_SETS[n], humidity[n]);
        EXPECT_EQ(FAN_SPEED_SETS[n], fan_speed[n]);
        EXPECT_STREQ(TEMPERATURE_SET_NAMES[n], names[0][n]);
        EXPECT_STREQ(HUMIDITY_SET_NAMES[n], names[1][n]);
        EXPECT_STREQ(FAN_SPEED_SET_NAMES[n], names[2][n]);
    }
}

// The seven rules by the names of their sets, in firing order; rule 1 reads humidity alone.
TEST(KnowledgeBaseTest, RuleTableHoldsTheSevenRulesInFiringOrder)
{
    const char *const expected[kRuleCount][3] = {
        {nullptr, "WET", "HIGH"}, {"COOL", "DRY", "MED"},   {"COOL", "MOIST", "HIGH"},
        {"WARM", "DRY", "LOW"},   {"WARM", "MOIST", "MED"}, {"HOT", "DRY", "MED"},
        {"HOT", "MOIST", "HIGH"},
    };
    for (int r = 0; r < kRuleCount; r++) {
        const FuzzyRule &rule = RULES[r];
        if (expected[r][0] == nullptr) {
            EXPECT_EQ(rule.temperature_set, kNoSet) << "rule " << r + 1;
        } else {
            ASSERT_GE(rule.temperature_set, 0);
            ASSERT_LT(rule.temperature_set, kSetsPerVariable);
            EXPECT_STREQ(TEMPERATURE_SET_NAMES[rule.temperature_set], expected[r][0]);
        }
        ASSERT_GE(rule.humidity_set, 0);
        ASSERT_LT(rule.humidity_set, kSetsPerVariable);
        EXPECT_STREQ(HUMIDITY_SET_NAMES[rule.humidity_set], expected[r][1]) << "rule " << r + 1;
        ASSERT_GE(rule.fan_speed_set, 0);
        ASSERT_LT(rule.fan_speed_set, kSetsPerVariable);
        EXPECT_STREQ(FAN_SPEED_SET_NAMES[rule.fan_speed_set], expected[r][2]) << "rule " << r + 1;
    }
}

TEST(KnowledgeBaseTest, SetOperationsWorkOnTheTablesWithoutADriver)
{
    EXPECT_TRUE(FloatWithinUlps(GetMembership(72, T, COOL), 0.4f, 1));
    float scaled[kSetSize], merged[kSetSize], fan_speed = -1;
    DoInferEngine(0.5f, HIGH, scaled);
    GetMaximum(scaled, ZERO, merged);
    DeFuzzyOutput(FS, merged, &fan_speed);
    EXPECT_TRUE(FloatWithinUlps(fan_speed, 3125.0f / 3));
}

// The worked example: grades COOL 0.4, WARM 0.6, DRY 0.75, MOIST 0.25; rule 4 sets LOW to
// 0.45, rule 2 sets MED to 0.3 (rule 5's 0.15 does not replace it), rule 3 sets HIGH to 0.1.
TEST(ExplainControlCycleTest, SeventyTwoAndFortyFiveShowsGradesRulesAndStrengths)
{
    CycleExplanation E;
    ExplainControlCycle(72, 45, &E);
    EXPECT_EQ(E.To, 72);
    EXPECT_EQ(E.Ho, 45);
    const float grades[] = {E.T_COOL, E.T_WARM, E.T_HOT, E.H_DRY, E.H_MOIST, E.H_WET};
    const float expected_grades[] = {0.4f, 0.6f, 0, 0.75f, 0.25f, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(FloatWithinUlps(grades[i], expected_grades[i], 1)) << i;
    const float expected_antecedents[kRuleCount] = {0, 0.3f, 0.1f, 0.45f, 0.15f, 0, 0};
    for (int r = 0; r < kRuleCount; r++)
        EXPECT_TRUE(FloatWithinUlps(E.antecedent[r], expected_antecedents[r], 2)) << r + 1;
    EXPECT_TRUE(FloatWithinUlps(E.FS_LOW, 0.45f, 2));
    EXPECT_TRUE(FloatWithinUlps(E.FS_MED, 0.3f, 2));
    EXPECT_TRUE(FloatWithinUlps(E.FS_HIGH, 0.1f, 2));
    EXPECT_EQ(E.deciding_rule[0], 4);
    EXPECT_EQ(E.deciding_rule[1], 2);
    EXPECT_EQ(E.deciding_rule[2], 3);
    const float expected_O[kSetSize] = {0.45f, 0.45f, 0.3f, 0.1f, 0.1f};
    for (int i = 0; i < kSetSize; i++)
        EXPECT_TRUE(FloatWithinUlps(E.O[i], expected_O[i], 2)) << i;
    EXPECT_TRUE(FloatWithinUlps(E.FSo, 5525.0f / 9, 4));
}

struct DecidingCase {
    float temperature, humidity;
    int low, med, high; // the deciding rules
};

// 80 F / 20 %: only rule 4 fires. 40 F / 100 %: rule 1 alone. 70 F / 70 %: rule 5 gives MED
// 0.25 and rule 1 HIGH 0.5, which rule 3's 0.25 does not replace. 90 F / 50 %: rules 4 to 7
// all give 0.25, and rule 6 ties with rule 5 on MED, so rule 5 keeps it.
const DecidingCase kDecidingCases[] = {
    {80, 20, 4, 0, 0}, {40, 100, 0, 0, 1}, {70, 70, 0, 5, 1}, {110, 30, 0, 6, 0}, {90, 50, 4, 5, 7},
};

TEST(ExplainControlCycleTest, NamesTheRuleThatSetEachStrength)
{
    for (const DecidingCase &c : kDecidingCases) {
        CycleExplanation E;
        ExplainControlCycle(c.temperature, c.humidity, &E);
        EXPECT_EQ(E.deciding_rule[0], c.low) << c.temperature << " F, " << c.humidity << " %";
        EXPECT_EQ(E.deciding_rule[1], c.med) << c.temperature << " F, " << c.humidity << " %";
        EXPECT_EQ(E.deciding_rule[2], c.high) << c.temperature << " F, " << c.humidity << " %";
        const float strengths[] = {E.FS_LOW, E.FS_MED, E.FS_HIGH};
        for (int n = 0; n < kSetsPerVariable; n++) {
            if (E.deciding_rule[n] == 0)
                EXPECT_EQ(strengths[n], 0) << n;
            else
                EXPECT_EQ(strengths[n], E.antecedent[E.deciding_rule[n] - 1]) << n;
        }
    }
}

TEST(ExplainControlCycleTest, LeavesTheWorkingSetsAlone)
{
    for (int i = 0; i < kSetSize; i++)
        O[i] = R[i] = 0.125f * float(i);
    CycleExplanation E;
    ExplainControlCycle(72, 45, &E);
    for (int i = 0; i < kSetSize; i++) {
        EXPECT_EQ(O[i], 0.125f * float(i));
        EXPECT_EQ(R[i], 0.125f * float(i));
    }
}

} // namespace
