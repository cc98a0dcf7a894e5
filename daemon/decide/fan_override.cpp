// The fan entity's commands and the manual override's timer.
#include "fan_override.h"

#include <charconv>
#include <cmath>
#include <cstring>

// Turns the fan entity's payloads into commands and keeps their effect as a mode, a held
// percentage and a deadline, from which the target rpm follows. A payload passes through
// ParseFanCommand, then ApplyFanCommand changes the FanOverride that OverriddenTargetRpm reads.
// Reading the target does not look at the deadline, so ExpireFanOverride has to run first, on the
// same clock, or a manual hold outlasts its time.
double PercentageForRpm(const FanScale &scale, double rpm)
{
    double span = scale.rpm_at_100 - scale.rpm_at_0;
    // A scale whose ends are equal would divide by zero, so it counts as 100 %. With 500..1500,
    // 750 rpm gives 250 / 1000, or 25 %.
    double percentage = span == 0 ? 100.0 : (rpm - scale.rpm_at_0) / span * 100.0;
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
    if (!(percentage > 0))
        return 0;
    return percentage > 100 ? 100 : percentage;
}

double RpmForPercentage(const FanScale &scale, double percentage)
{
    if (!(percentage > 0))
        percentage = 0;
    if (percentage > 100)
        percentage = 100;
    return scale.rpm_at_0 + (scale.rpm_at_100 - scale.rpm_at_0) * percentage / 100.0;
}

static bool SameWord(const char *data, std::size_t size, const char *word)
{
    std::size_t length = std::strlen(word);
    if (size != length)
        return false;
    // Setting bit 0x20 folds ASCII letter case, so "on" matches "ON". The lengths are equal by
    // now, so data needs no terminating zero.
    for (std::size_t i = 0; i < length; i++)
        if ((data[i] | 0x20) != (word[i] | 0x20))
            return false;
    return true;
}

FanCommand ParseFanCommand(FanCommandTopic topic, const char *data, std::size_t size)
{
    while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r' || data[size - 1] == ' '))
        size--;
    switch (topic) {
    case FanCommandTopic::kSwitch:
        if (SameWord(data, size, "ON"))
            return {FanCommandKind::kTurnOn, 0};
        if (SameWord(data, size, "OFF"))
            return {FanCommandKind::kTurnOff, 0};
        break;
    case FanCommandTopic::kPercentage: {
        // Home Assistant sends a whole number; a fraction, an exponent or a sign is refused.
        int percentage = 0;
        std::from_chars_result result = std::from_chars(data, data + size, percentage);
        // std::from_chars accepts a minus, so "-0" would otherwise pass as 0; the ptr test refuses
        // trailing bytes, as in "50x".
        if (size > 0 && size <= 3 && data[0] != '-' && result.ec == std::errc() &&
            result.ptr == data + size && percentage <= 100)
            return {FanCommandKind::kSetPercentage, double(percentage)};
        break;
    }
    case FanCommandTopic::kPreset:
        if (SameWord(data, size, "auto"))
            return {FanCommandKind::kAutoPreset, 0};
        break;
    }
    return {FanCommandKind::kInvalid, 0};
}

static bool HoldManual(FanOverride *state, double percentage, double now, double timeout)
{
    // Repeating the held percentage returns false, yet the deadline below still starts afresh.
    bool changed = state->mode != FanMode::kManual || state->percentage != percentage;
    state->mode = FanMode::kManual;
    state->percentage = percentage;
    state->until = now + timeout;
    return changed;
}

static bool BackToAuto(FanOverride *state)
{
    bool changed = state->mode != FanMode::kAuto;
    state->mode = FanMode::kAuto;
    return changed;
}

bool ApplyFanCommand(FanOverride *state, const FanCommand &command, double now,
                     double manual_timeout)
{
    switch (command.kind) {
    case FanCommandKind::kTurnOn:
        // Only a hold at 0 % is lifted; a fan held at 40 % keeps both its percentage and its
        // deadline.
        if (state->mode == FanMode::kManual && state->percentage == 0)
            return BackToAuto(state);
        return false;
    case FanCommandKind::kTurnOff:
        return HoldManual(state, 0, now, manual_timeout);
    case FanCommandKind::kSetPercentage:
        return HoldManual(state, command.percentage, now, manual_timeout);
    case FanCommandKind::kAutoPreset:
        return BackToAuto(state);
    case FanCommandKind::kInvalid:
        break;
    }
    return false;
}

bool ExpireFanOverride(FanOverride *state, double now)
{
    // The hold ends as soon as now equals until, and a second call returns false because the mode
    // is already auto.
    if (state->mode != FanMode::kManual || now < state->until)
        return false;
    state->mode = FanMode::kAuto;
    return true;
}

double OverriddenTargetRpm(const FanOverride &state, const FanScale &scale, double controller_rpm)
{
    if (state.mode == FanMode::kManual)
        return RpmForPercentage(scale, state.percentage);
    return controller_rpm;
}

const char *FanModeName(FanMode mode)
{
    return mode == FanMode::kManual ? "manual" : "auto";
}
