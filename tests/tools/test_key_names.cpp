// Key arguments of tarvelo_render and the bytes a PC keyboard sends for them.
#include <gtest/gtest.h>

#include "key_names.h"

// Checks how ParseKeyArgument turns a key name or a single character, either with an optional
// repeat count, into key bytes. A table covers accepted arguments; the other tests cover appending
// and refusal. Names ignore case, while a single character keeps its own, so "Q" stays 'Q'.
struct KeyCase {
    const char *argument;
    std::vector<KeyBytes> presses;
};

// Extended keys are a lead byte and the scan code (cursor up 72, left 75, right 77, down 80).
// clang-format off
static const KeyCase kKeyCases[] = {
    {"up", {{224, 72}}},
    {"down", {{224, 80}}},
    {"left", {{224, 75}}},
    {"right", {{224, 77}}},
    {"Up", {{224, 72}}},
    {"PGDN", {{224, 81}}},
    {"home", {{224, 71}}},
    {"del", {{224, 83}}},
    {"f1", {{0, 59}}},
    {"f10", {{0, 68}}},
    {"f12", {{224, 134}}},
    {"kp8", {{0, 72}}},
    {"KP2", {{0, 80}}},
    {"kpenter", {{13}}},
    {"enter", {{13}}},
    {"esc", {{27}}},
    {"tab", {{9}}},
    {"backspace", {{8}}},
    {"space", {{32}}},
    {"x", {{'x'}}},
    {"Q", {{'Q'}}},
    {"*", {{'*'}}},
    {"up*3", {{224, 72}, {224, 72}, {224, 72}}},
    {"x*2", {{'x'}, {'x'}}},
    {"**2", {{'*'}, {'*'}}},
};
// clang-format on

TEST(KeyNames, ArgumentsGiveTheirKeyBytes)
{
    for (const KeyCase &c : kKeyCases) {
        SCOPED_TRACE(c.argument);
        // Fresh for each row, since the parser appends to what is there.
        std::vector<KeyBytes> keys;
        std::string error;
        EXPECT_TRUE(ParseKeyArgument(c.argument, &keys, &error)) << error;
        EXPECT_EQ(keys, c.presses);
    }
}

TEST(KeyNames, PressesAreAppended)
{
    std::vector<KeyBytes> keys = {{'a'}};
    std::string error;
    ASSERT_TRUE(ParseKeyArgument("down*2", &keys, &error));
    EXPECT_EQ(keys, (std::vector<KeyBytes>{{'a'}, {224, 80}, {224, 80}}));
}

TEST(KeyNames, BadArgumentsAreRefusedAndAddNothing)
{
    // A repeat count must be a plain number of at least 1, and 10001 is already too many. A raw
    // tab character is refused, although the name "tab" is accepted.
    for (const char *argument :
         {"", "upp", "f13", "up*0", "up*10001", "up*-1", "up*2x", "up*", "x*y", "\t", "\x7f"}) {
        SCOPED_TRACE(argument);
        std::vector<KeyBytes> keys;
        std::string error;
        EXPECT_FALSE(ParseKeyArgument(argument, &keys, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(keys.empty());
    }
}
