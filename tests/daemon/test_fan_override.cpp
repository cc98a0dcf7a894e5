// The fan entity's commands, the manual override's timeout and the percentage scale.
#include <cstring>
#include <gtest/gtest.h>

#include "fan_override.h"

namespace
{

// The parser is given a length, so the terminating NUL is not part of the payload it sees.
FanCommand Parse(FanCommandTopic topic, const char *payload)
{
    return ParseFanCommand(topic, payload, std::strlen(payload));
}

// The span is 1000 rpm, so one percent is 10 rpm above the floor of 250, which makes the numbers
// below easy to check by hand.
const FanScale kScale = {250.0, 1250.0};

} // namespace

// The topic decides how a payload is read: ON is valid for the switch and not as a percentage, and
// 50 the other way round. Lower case and a trailing newline are accepted, while numbers outside 0
// to 100 are refused rather than clamped.
TEST(FanOverride, CommandsAreReadFromTheirTopics)
{
    struct Case {
        FanCommandTopic topic;
        const char *payload;
        FanCommandKind kind;
        double percentage;
    } cases[] = {
        {FanCommandTopic::kSwitch, "ON", FanCommandKind::kTurnOn, 0},
        {FanCommandTopic::kSwitch, "off", FanCommandKind::kTurnOff, 0},
        {FanCommandTopic::kSwitch, "50", FanCommandKind::kInvalid, 0},
        {FanCommandTopic::kPercentage, "37", FanCommandKind::kSetPercentage, 37},
        {FanCommandTopic::kPercentage, "0", FanCommandKind::kSetPercentage, 0},
        {FanCommandTopic::kPercentage, "100\n", FanCommandKind::kSetPercentage, 100},
        {FanCommandTopic::kPercentage, "101", FanCommandKind::kInvalid, 0},
        {FanCommandTopic::kPercentage, "-1", FanCommandKind::kInvalid, 0},
        {FanCommandTopic::kPercentage, "nan", FanCommandKind::kInvalid, 0},
        {FanCommandTopic::kPercentage, "", FanCommandKind::kInvalid, 0},
        {FanCommandTopic::kPercentage, "ON", FanCommandKind::kInvalid, 0},
        {FanCommandTopic::kPreset, "auto", FanCommandKind::kAutoPreset, 0},
        {FanCommandTopic::kPreset, "None", FanCommandKind::kInvalid, 0},
    };
    for (const Case &c : cases) {
        FanCommand command = Parse(c.topic, c.payload);
        EXPECT_EQ(int(command.kind), int(c.kind)) << c.payload;
        // Kinds without a percentage must leave it at 0, the invalid ones included, so a refused
        // 101 does not linger in the result.
        EXPECT_EQ(command.percentage, c.percentage) << c.payload;
    }
}

// Time is passed in as plain seconds, so no clock is involved: a command at 1000 with a timeout of
// 3600 ends at 4600, that moment included. Meanwhile 40 % gives 250 + 400 = 650 rpm in place of
// the automatic target.
TEST(FanOverride, APercentageHoldsUntilTheTimeoutThenAutoReturns)
{
    FanOverride state = {FanMode::kAuto, 0, 0};
    EXPECT_TRUE(ApplyFanCommand(&state, {FanCommandKind::kSetPercentage, 40}, 1000.0, 3600.0));
    EXPECT_EQ(state.mode, FanMode::kManual);
    EXPECT_DOUBLE_EQ(OverriddenTargetRpm(state, kScale, 613.89), 650.0);
    EXPECT_FALSE(ExpireFanOverride(&state, 4599.9));
    EXPECT_EQ(state.mode, FanMode::kManual);
    EXPECT_TRUE(ExpireFanOverride(&state, 4600.0));
    EXPECT_EQ(state.mode, FanMode::kAuto);
    EXPECT_DOUBLE_EQ(OverriddenTargetRpm(state, kScale, 613.89), 613.89);
    // Expiry is reported once, when the mode changes; in automatic mode there is nothing left to
    // expire.
    EXPECT_FALSE(ExpireFanOverride(&state, 9999.0));
}

// The first command alone would end at 10, but the one at 8 moves the end to 18, so the override
// still holds at 12. Turning off means the bottom of the scale, 250 rpm, and not a standstill.
TEST(FanOverride, ANewCommandRestartsTheTimeout)
{
    FanOverride state = {FanMode::kAuto, 0, 0};
    ApplyFanCommand(&state, {FanCommandKind::kSetPercentage, 40}, 0.0, 10.0);
    ApplyFanCommand(&state, {FanCommandKind::kTurnOff, 0}, 8.0, 10.0);
    EXPECT_FALSE(ExpireFanOverride(&state, 12.0));
    EXPECT_DOUBLE_EQ(OverriddenTargetRpm(state, kScale, 700), 250.0);
    EXPECT_TRUE(ExpireFanOverride(&state, 18.0));
}

TEST(FanOverride, TheAutoPresetAndTurningOnAfterOffEndTheOverride)
{
    FanOverride state = {FanMode::kAuto, 0, 0};
    ApplyFanCommand(&state, {FanCommandKind::kSetPercentage, 70}, 0.0, 3600.0);
    // On while running by hand keeps the held percentage.
    EXPECT_FALSE(ApplyFanCommand(&state, {FanCommandKind::kTurnOn, 0}, 1.0, 3600.0));
    EXPECT_EQ(state.mode, FanMode::kManual);
    EXPECT_TRUE(ApplyFanCommand(&state, {FanCommandKind::kAutoPreset, 0}, 2.0, 3600.0));
    EXPECT_EQ(state.mode, FanMode::kAuto);
    // Off is itself an override and so puts the mode to manual; a later On ends it, unlike the On
    // above, which met a held 70 %.
    ApplyFanCommand(&state, {FanCommandKind::kTurnOff, 0}, 3.0, 3600.0);
    EXPECT_EQ(state.mode, FanMode::kManual);
    EXPECT_TRUE(ApplyFanCommand(&state, {FanCommandKind::kTurnOn, 0}, 4.0, 3600.0));
    EXPECT_EQ(state.mode, FanMode::kAuto);
    EXPECT_FALSE(ApplyFanCommand(&state, {FanCommandKind::kInvalid, 0}, 5.0, 3600.0));
}

// The scale is checked in both directions, for example (613.89 - 250) / 10 = 36.389 %, and values
// beyond either end stop at that end.
TEST(FanOverride, ThePercentageScaleIsLinearAndClamped)
{
    struct Case {
        double rpm, percentage;
    } cases[] = {{250, 0}, {1250, 100}, {750, 50}, {613.89, 36.389}, {100, 0}, {2000, 100}};
    for (const Case &c : cases)
        EXPECT_NEAR(PercentageForRpm(kScale, c.rpm), c.percentage, 1e-9) << c.rpm;
    // 0.0 / 0.0 is NaN, for which every ordering comparison is false, so clamping by comparison
    // alone could let it through; the result has to be 0.
    EXPECT_EQ(PercentageForRpm(kScale, 0.0 / 0.0), 0);
    EXPECT_DOUBLE_EQ(RpmForPercentage(kScale, 25), 500);
    EXPECT_DOUBLE_EQ(RpmForPercentage(kScale, 150), 1250);
    EXPECT_DOUBLE_EQ(RpmForPercentage(kScale, -5), 250);
}
