// Keys named on a command line, turned into the byte sequences the keyboard delivers.
#ifndef TOOLS_KEY_NAMES_H
#define TOOLS_KEY_NAMES_H

#include <string>
#include <vector>

// The bytes of one key press: one byte, or a lead byte 0 or 224 and the scan code.
using KeyBytes = std::vector<int>;

// Parses one argument: a key name (up, down, left, right, home, end, pgup, pgdn, ins, del,
// f1..f12, enter, kpenter, esc, tab, backspace, the keypad keys kp0..kp9 (not kp5) and kpdot
// as with Num Lock off, and space; any case) or a single printable character,
// optionally followed by *N to press it N times (1..10000). Appends the presses to keys;
// on a bad argument returns false and says why in error.
bool ParseKeyArgument(const std::string &text, std::vector<KeyBytes> *keys, std::string *error);

// The list of key names for a help text, separated by spaces.
std::string KeyNameList(void);

#endif
