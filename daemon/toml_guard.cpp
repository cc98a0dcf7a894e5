// A small scanner that follows TOML's comments and four kinds of strings, only far enough to
// know where a non-ASCII byte stands.
#include "toml_guard.h"

#include <cstring>

namespace
{

enum class Where { kBare, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral };

bool StartsWith(const std::string &text, std::size_t at, const char *part)
{
    return text.compare(at, std::strlen(part), part) == 0;
}

// The length of a string's closing quotes at at: a multi-line string's closing three may
// carry up to two quotes of its content before them.
std::size_t ClosingQuotes(const std::string &text, std::size_t at, char quote)
{
    std::size_t count = 0;
    while (at + count < text.size() && text[at + count] == quote && count < 5)
        count++;
    return count;
}

bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

} // namespace

bool CheckTomlBytes(const std::string &text, TomlGuardFault *fault)
{
    Where where = Where::kBare;
    int line = 1;
    // A UTF-8 byte order mark at the very start is read as such by toml++.
    std::size_t i = StartsWith(text, 0, "\xef\xbb\xbf") ? 3 : 0;
    auto refuse = [&](std::size_t at, const char *what) {
        fault->line = line;
        fault->byte = static_cast<unsigned char>(text[at]);
        fault->where = what;
        return false;
    };
    for (; i < text.size(); i++) {
        char c = text[i];
        if (c == '\n')
            line++;
        switch (where) {
        case Where::kBare:
            if (!IsAscii(c))
                return refuse(i, "outside a string or a comment");
            if (c == '#')
                where = Where::kComment;
            else if (StartsWith(text, i, "\"\"\"") || StartsWith(text, i, "'''")) {
                where = c == '"' ? Where::kMultiBasic : Where::kMultiLiteral;
                i += 2;
            } else if (c == '"')
                where = Where::kBasic;
            else if (c == '\'')
                where = Where::kLiteral;
            break;
        case Where::kComment:
            if (c == '\n')
                where = Where::kBare;
            break;
        case Where::kBasic:
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
                i++;
            else if (c == '"' || c == '\n')
                where = Where::kBare;
            break;
        case Where::kLiteral:
            if (c == '\'' || c == '\n')
                where = Where::kBare;
            break;
        case Where::kMultiLiteral:
            if (StartsWith(text, i, "'''")) {
                i += ClosingQuotes(text, i, '\'') - 1;
                where = Where::kBare;
            }
            break;
        case Where::kMultiBasic:
            if (c == '\\') {
                // An escape's next byte, or after a line-ending backslash the first byte that
                // is not white space, is asked whether it is white space.
                std::size_t next = i + 1;
                while (next < text.size() && std::strchr(" \t\r\n", text[next]) && text[next]) {
                    if (text[next] == '\n')
                        line++;
                    next++;
                }
                if (next < text.size() && !IsAscii(text[next]))
                    return refuse(next, "after a backslash in a multi-line string");
                i = next == i + 1 ? next : next - 1;
            } else if (StartsWith(text, i, "\"\"\"")) {
                i += ClosingQuotes(text, i, '"') - 1;
                where = Where::kBare;
            }
            break;
        }
    }
    return true;
}
