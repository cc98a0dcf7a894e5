// The shared key table: the console bytes of the keys TARVELO knows (cursor keys give scan
// codes 72, 75, 77 and 80 after a lead byte), the keys' USB HID usages and web key codes, and
// lookups that find each key by any of its three names.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "key_table.h"

struct KnownKey {
    const char *name;
    int hid_usage;
    const char *dom_code;
    int lead, code;
    bool needs_num_lock_off;
};

// Usages from the HID keyboard page (Up Arrow 0x52 ... Keypad 8 0x60), codes of a PC keyboard.
// clang-format off
static const KnownKey kKnownKeys[] = {
    {"up",      0x52, "ArrowUp",     224, 72, false},
    {"down",    0x51, "ArrowDown",   224, 80, false},
    {"left",    0x50, "ArrowLeft",   224, 75, false},
    {"right",   0x4F, "ArrowRight",  224, 77, false},
    {"kp8",     0x60, "Numpad8",     0,   72, true},
    {"kp2",     0x5A, "Numpad2",     0,   80, true},
    {"kp4",     0x5C, "Numpad4",     0,   75, true},
    {"kp6",     0x5E, "Numpad6",     0,   77, true},
    {"home",    0x4A, "Home",        224, 71, false},
    {"pgdn",    0x4E, "PageDown",    224, 81, false},
    {"kpdot",   0x63, "NumpadDecimal", 0, 83, true},
    {"f1",      0x3A, "F1",          0,   59, false},
    {"f10",     0x43, "F10",         0,   68, false},
    {"f11",     0x44, "F11",         224, 133, false},
    {"enter",   0x28, "Enter",       kNoLead, 13, false},
    {"kpenter", 0x58, "NumpadEnter", kNoLead, 13, false},
    {"esc",     0x29, "Escape",      kNoLead, 27, false},
    {"backspace", 0x2A, "Backspace", kNoLead, 8, false},
};
// clang-format on

static void ExpectKey(const ConsoleKey *key, const KnownKey &known)
{
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->name, known.name);
    EXPECT_EQ(key->hid_usage, known.hid_usage);
    EXPECT_STREQ(key->dom_code, known.dom_code);
    EXPECT_EQ(key->lead, known.lead);
    EXPECT_EQ(key->code, known.code);
    EXPECT_EQ(key->needs_num_lock_off, known.needs_num_lock_off);
}

TEST(KeyTable, KnownKeysAreFoundByNameUsageAndWebCode)
{
    for (const KnownKey &known : kKnownKeys) {
        SCOPED_TRACE(known.name);
        ExpectKey(FindConsoleKeyByName(known.name), known);
        ExpectKey(FindConsoleKeyByHidUsage(known.hid_usage), known);
        ExpectKey(FindConsoleKeyByDomCode(known.dom_code), known);
    }
}

TEST(KeyTable, EveryKeyIsFoundAgainByEachOfItsNames)
{
    std::set<std::string> names, dom_codes;
    std::set<int> usages;
    for (int i = 0; i < kConsoleKeyCount; i++) {
        const ConsoleKey &key = kConsoleKeys[i];
        SCOPED_TRACE(key.name);
        EXPECT_TRUE(names.insert(key.name).second);
        EXPECT_TRUE(usages.insert(key.hid_usage).second);
        EXPECT_TRUE(dom_codes.insert(key.dom_code).second);
        EXPECT_EQ(FindConsoleKeyByName(key.name), &key);
        EXPECT_EQ(FindConsoleKeyByHidUsage(key.hid_usage), &key);
        EXPECT_EQ(FindConsoleKeyByDomCode(key.dom_code), &key);
    }
}

// A one-byte key must not look like typed text, and an extended key is a lead byte and one
// more byte.
TEST(KeyTable, BytesAreControlCharactersOrLeadAndScanCode)
{
    for (int i = 0; i < kConsoleKeyCount; i++) {
        const ConsoleKey &key = kConsoleKeys[i];
        SCOPED_TRACE(key.name);
        if (key.lead == kNoLead) {
            EXPECT_TRUE(key.code > 0 && key.code < 32);
        } else {
            EXPECT_TRUE(key.lead == 0 || key.lead == 224);
            EXPECT_TRUE(key.code > 0 && key.code < 256);
        }
        for (const char *c = key.name; *c != '\0'; c++)
            EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*c)));
    }
}

// TARVELO moves its cursors on 200, 203, 205 and 208: only the cursor keys and the keypad's
// arrow keys may give them.
TEST(KeyTable, OnlyArrowKeysGiveTheCursorCodes)
{
    const std::set<std::string> arrows = {"up",  "down", "left", "right",
                                          "kp8", "kp2",  "kp4",  "kp6"};
    for (int i = 0; i < kConsoleKeyCount; i++) {
        const ConsoleKey &key = kConsoleKeys[i];
        int code = key.lead == kNoLead ? key.code : (key.code | 128) & 255;
        bool cursor = code == 200 || code == 203 || code == 205 || code == 208;
        EXPECT_EQ(cursor, arrows.count(key.name) == 1) << key.name;
    }
}

// The PC keyboard's scan codes (set 1, in hex as IBM lists them) and how the BIOS gives each
// key to a console program: a grey key and F11/F12 after 0xE0, a function key and a keypad
// key with Num Lock off after 0x00, the others as their ASCII control character. F11 and
// F12 are the extended codes 0x85 and 0x86 rather than their scan codes 0x57 and 0x58.
struct PcKey {
    const char *dom_code;
    int lead;
    int code;
};
// clang-format off
static const PcKey kPcKeys[] = {
    {"ArrowUp",   0xE0, 0x48}, {"ArrowDown", 0xE0, 0x50}, {"ArrowLeft", 0xE0, 0x4B},
    {"ArrowRight", 0xE0, 0x4D}, {"Home",     0xE0, 0x47}, {"End",       0xE0, 0x4F},
    {"PageUp",    0xE0, 0x49}, {"PageDown",  0xE0, 0x51}, {"Insert",    0xE0, 0x52},
    {"Delete",    0xE0, 0x53},
    {"F1", 0x00, 0x3B}, {"F2", 0x00, 0x3C}, {"F3", 0x00, 0x3D}, {"F4", 0x00, 0x3E},
    {"F5", 0x00, 0x3F}, {"F6", 0x00, 0x40}, {"F7", 0x00, 0x41}, {"F8", 0x00, 0x42},
    {"F9", 0x00, 0x43}, {"F10", 0x00, 0x44}, {"F11", 0xE0, 0x85}, {"F12", 0xE0, 0x86},
    {"Enter", kNoLead, '\r'}, {"NumpadEnter", kNoLead, '\r'}, {"Escape", kNoLead, 0x1B},
    {"Tab",   kNoLead, '\t'}, {"Backspace",   kNoLead, '\b'},
    {"Numpad8", 0x00, 0x48}, {"Numpad2", 0x00, 0x50}, {"Numpad4", 0x00, 0x4B},
    {"Numpad6", 0x00, 0x4D}, {"Numpad7", 0x00, 0x47}, {"Numpad1", 0x00, 0x4F},
    {"Numpad9", 0x00, 0x49}, {"Numpad3", 0x00, 0x51}, {"Numpad0", 0x00, 0x52},
    {"NumpadDecimal", 0x00, 0x53},
};
// clang-format on

// Every key of the table gives the bytes of the PC keyboard, and every key of that list is
// in the table.
TEST(KeyTable, EveryKeyGivesThePcConsoleBytes)
{
    std::set<std::string> listed;
    for (const PcKey &pc : kPcKeys) {
        SCOPED_TRACE(pc.dom_code);
        listed.insert(pc.dom_code);
        const ConsoleKey *key = FindConsoleKeyByDomCode(pc.dom_code);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->lead, pc.lead);
        EXPECT_EQ(key->code, pc.code);
        // The keypad keys that type digits are the ones that need Num Lock off.
        bool digit_key = std::string(pc.dom_code).rfind("Numpad", 0) == 0 && pc.lead == 0x00;
        EXPECT_EQ(key->needs_num_lock_off, digit_key);
    }
    for (int i = 0; i < kConsoleKeyCount; i++)
        EXPECT_EQ(listed.count(kConsoleKeys[i].dom_code), 1u) << kConsoleKeys[i].dom_code;
}

TEST(KeyTable, UnknownKeysAreNotFound)
{
    EXPECT_EQ(FindConsoleKeyByName("UP"), nullptr);
    EXPECT_EQ(FindConsoleKeyByName("kp5"), nullptr);
    EXPECT_EQ(FindConsoleKeyByName(""), nullptr);
    EXPECT_EQ(FindConsoleKeyByHidUsage(0x04), nullptr); // the letter A gives text
    EXPECT_EQ(FindConsoleKeyByHidUsage(0x2C), nullptr); // the space bar gives text
    EXPECT_EQ(FindConsoleKeyByHidUsage(-1), nullptr);
    EXPECT_EQ(FindConsoleKeyByDomCode("KeyA"), nullptr);
    EXPECT_EQ(FindConsoleKeyByDomCode("arrowup"), nullptr);
}
