// The console bytes of the keys without text: extended keys as lead byte 0 or 224 and the PC
// scan code, the others as their control character.
#include "key_table.h"

#include <cstring>

// PushConsoleKey turns a row into queue bytes: "up" gives 224 then 72, "enter" gives 13 alone, and
// "kp8" gives 0 then 72, but nothing while Num Lock is on. Names, usages and page codes are each
// unique, so the order of rows does not affect a lookup; the bytes are not, as "enter" and
// "kpenter" both give 13.
const ConsoleKey kConsoleKeys[] = {
    {"up", 0x52, "ArrowUp", 224, 72, false},
    {"down", 0x51, "ArrowDown", 224, 80, false},
    {"left", 0x50, "ArrowLeft", 224, 75, false},
    {"right", 0x4F, "ArrowRight", 224, 77, false},
    {"home", 0x4A, "Home", 224, 71, false},
    {"end", 0x4D, "End", 224, 79, false},
    {"pgup", 0x4B, "PageUp", 224, 73, false},
    {"pgdn", 0x4E, "PageDown", 224, 81, false},
    {"ins", 0x49, "Insert", 224, 82, false},
    {"del", 0x4C, "Delete", 224, 83, false},

    {"f1", 0x3A, "F1", 0, 59, false},
    {"f2", 0x3B, "F2", 0, 60, false},
    {"f3", 0x3C, "F3", 0, 61, false},
    {"f4", 0x3D, "F4", 0, 62, false},
    {"f5", 0x3E, "F5", 0, 63, false},
    {"f6", 0x3F, "F6", 0, 64, false},
    {"f7", 0x40, "F7", 0, 65, false},
    {"f8", 0x41, "F8", 0, 66, false},
    {"f9", 0x42, "F9", 0, 67, false},
    {"f10", 0x43, "F10", 0, 68, false},
    {"f11", 0x44, "F11", 224, 133, false},
    {"f12", 0x45, "F12", 224, 134, false},

    {"enter", 0x28, "Enter", kNoLead, 13, false},
    {"kpenter", 0x58, "NumpadEnter", kNoLead, 13, false},
    {"esc", 0x29, "Escape", kNoLead, 27, false},
    {"tab", 0x2B, "Tab", kNoLead, 9, false},
    {"backspace", 0x2A, "Backspace", kNoLead, 8, false},

    // With Num Lock on these keys type digits, which arrive as text instead.
    {"kp8", 0x60, "Numpad8", 0, 72, true},
    {"kp2", 0x5A, "Numpad2", 0, 80, true},
    {"kp4", 0x5C, "Numpad4", 0, 75, true},
    {"kp6", 0x5E, "Numpad6", 0, 77, true},
    {"kp7", 0x5F, "Numpad7", 0, 71, true},
    {"kp1", 0x59, "Numpad1", 0, 79, true},
    {"kp9", 0x61, "Numpad9", 0, 73, true},
    {"kp3", 0x5B, "Numpad3", 0, 81, true},
    {"kp0", 0x62, "Numpad0", 0, 82, true},
    {"kpdot", 0x63, "NumpadDecimal", 0, 83, true},
};

// Other sources see the array declared without a size, so they cannot take its sizeof and need
// this count; it follows the rows by itself.
const int kConsoleKeyCount = int(sizeof kConsoleKeys / sizeof kConsoleKeys[0]);

// The match is exact, case included: "up" is found, "Up" gives null. The name itself must not be
// null, since strcmp reads it. The result points into the static table and is never freed.
const ConsoleKey *FindConsoleKeyByName(const char *name)
{
    for (const ConsoleKey &key : kConsoleKeys)
        if (std::strcmp(key.name, name) == 0)
            return &key;
    return nullptr;
}

// Usage 0x52 gives the "up" row. Letter and digit keys of the main block have no row and give
// null, as they reach the queue as text.
const ConsoleKey *FindConsoleKeyByHidUsage(int usage)
{
    for (const ConsoleKey &key : kConsoleKeys)
        if (key.hid_usage == usage)
            return &key;
    return nullptr;
}

// Num Lock plays no part here: "Numpad8" is found in either state, and PushConsoleKey decides
// later whether the key counts. As with names, a null code is not allowed.
const ConsoleKey *FindConsoleKeyByDomCode(const char *code)
{
    for (const ConsoleKey &key : kConsoleKeys)
        if (std::strcmp(key.dom_code, code) == 0)
            return &key;
    return nullptr;
}
