// The table of key names and the bytes a PC keyboard gives for them.
#include "key_names.h"

#include <cctype>
#include <cstdlib>

struct NamedKey {
    const char *name;
    int lead; // -1 for a one-byte key
    int code;
};

static const NamedKey kNamedKeys[] = {
    {"up", 224, 72},   {"down", 224, 80},    {"left", 224, 75}, {"right", 224, 77},
    {"home", 224, 71}, {"end", 224, 79},     {"pgup", 224, 73}, {"pgdn", 224, 81},
    {"ins", 224, 82},  {"del", 224, 83},     {"f1", 0, 59},     {"f2", 0, 60},
    {"f3", 0, 61},     {"f4", 0, 62},        {"f5", 0, 63},     {"f6", 0, 64},
    {"f7", 0, 65},     {"f8", 0, 66},        {"f9", 0, 67},     {"f10", 0, 68},
    {"f11", 224, 133}, {"f12", 224, 134},    {"enter", -1, 13}, {"esc", -1, 27},
    {"tab", -1, 9},    {"backspace", -1, 8}, {"space", -1, 32},
};

constexpr long kMaxRepeat = 10000;

static std::string Lower(const std::string &text)
{
    std::string lower = text;
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The bytes of a name or a single character; false if it is neither.
static bool LookUpKey(const std::string &name, KeyBytes *bytes)
{
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (c < 32 || c > 126)
            return false;
        *bytes = {c};
        return true;
    }
    std::string lower = Lower(name);
    for (const NamedKey &key : kNamedKeys) {
        if (lower == key.name) {
            *bytes = key.lead < 0 ? KeyBytes{key.code} : KeyBytes{key.lead, key.code};
            return true;
        }
    }
    return false;
}

// Splits "NAME*N" into the name and N; an argument without a valid count is all name.
static void SplitRepeat(const std::string &text, std::string *name, std::string *count)
{
    std::size_t star = text.rfind('*');
    if (star == std::string::npos || star == 0 || star + 1 == text.size()) {
        *name = text;
        count->clear();
        return;
    }
    *name = text.substr(0, star);
    *count = text.substr(star + 1);
}

bool ParseKeyArgument(const std::string &text, std::vector<KeyBytes> *keys, std::string *error)
{
    std::string name, count_text;
    SplitRepeat(text, &name, &count_text);
    long count = 1;
    if (!count_text.empty()) {
        char *end = nullptr;
        count = std::strtol(count_text.c_str(), &end, 10);
        if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(count_text[0])) || count < 1 ||
            count > kMaxRepeat) {
            *error = "bad repeat count in \"" + text + "\" (1.." + std::to_string(kMaxRepeat) + ")";
            return false;
        }
    }
    KeyBytes bytes;
    if (!LookUpKey(name, &bytes)) {
        *error = "unknown key \"" + name + "\"";
        return false;
    }
    keys->insert(keys->end(), std::size_t(count), bytes);
    return true;
}

std::string KeyNameList(void)
{
    std::string list;
    for (const NamedKey &key : kNamedKeys) {
        if (!list.empty())
            list += ' ';
        list += key.name;
    }
    return list;
}
