// Key names on a command line: the shared key table's names, "space", or one character.
#include "key_names.h"

#include <cctype>
#include <cstdlib>

#include "key_table.h"

// The one key with text that has a name, since a lone space is hard to pass as an argument.
static const char kSpaceName[] = "space";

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
    if (lower == kSpaceName) {
        *bytes = {' '};
        return true;
    }
    const ConsoleKey *key = FindConsoleKeyByName(lower.c_str());
    if (key == nullptr)
        return false;
    *bytes = key->lead == kNoLead ? KeyBytes{key->code} : KeyBytes{key->lead, key->code};
    return true;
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
    for (int i = 0; i < kConsoleKeyCount; i++)
        list += std::string(kConsoleKeys[i].name) + ' ';
    return list + kSpaceName;
}
