// A small scanner that follows TOML's comments, strings, brackets and key and value positions,
// only far enough to know where a non-ASCII byte stands. A quote opens a string only where
// toml++ starts one, at a key or a value; anywhere else it is part of a bare word, which
// toml++ reads ahead through, asking of each character whether it ends the word.
#include "toml_guard.h"

#include <algorithm>
#include <cstring>

namespace
{

// kWord: a number, date or other bare value, read by toml++ up to a character that ends it.
enum class Where { kBare, kWord, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral };
// What may start at the next byte outside strings: a key, a value, or neither.
enum class Next { kKey, kValue, kOther };

struct Scanner {
    const std::string &text;
    std::size_t at = 0;
    Where where = Where::kBare;
    Next next = Next::kKey;
    bool in_key = false; // a key's segments are being read, so '.' starts another
    std::string open;    // the open brackets: 'h' a table header, 'a' an array, 't' an inline table
};

bool StartsWith(const std::string &text, std::size_t at, const char *part)
{
    return text.compare(at, std::strlen(part), part) == 0;
}

bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

// A multi-line string's closing quotes: three, and up to two of its own content before them.
std::size_t ClosingQuotes(const std::string &text, std::size_t at, char quote)
{
    std::size_t count = 0;
    while (at + count < text.size() && text[at + count] == quote && count < 5)
        count++;
    return count;
}

char Top(const Scanner &s)
{
    return s.open.empty() ? 0 : s.open.back();
}

// One byte outside strings and comments.
void ScanBare(Scanner &s, char c)
{
    const std::string &text = s.text;
    bool starts = s.next != Next::kOther;
    if (c == '\n') {
        if (s.open.empty()) {
            s.next = Next::kKey;
            s.in_key = false;
        }
    } else if (c == ' ' || c == '\t' || c == '\r') {
    } else if (c == '#') {
        s.where = Where::kComment;
    } else if ((c == '"' || c == '\'') && starts) {
        s.in_key = s.next == Next::kKey;
        s.next = Next::kOther;
        if (StartsWith(text, s.at, c == '"' ? "\"\"\"" : "'''")) {
            s.where = c == '"' ? Where::kMultiBasic : Where::kMultiLiteral;
            s.at += 2;
        } else {
            s.where = c == '"' ? Where::kBasic : Where::kLiteral;
        }
    } else if (c == '=' && s.in_key) {
        s.next = Next::kValue;
        s.in_key = false;
    } else if (c == '[' && s.next == Next::kKey && s.open.empty()) {
        s.open += 'h';
        if (StartsWith(text, s.at + 1, "["))
            s.at++;
    } else if (c == '[' && s.next == Next::kValue) {
        s.open += 'a';
    } else if (c == '{' && s.next == Next::kValue) {
        s.open += 't';
        s.next = Next::kKey;
    } else if ((c == ']' && (Top(s) == 'a' || Top(s) == 'h')) || (c == '}' && Top(s) == 't')) {
        if (Top(s) == 'h' && StartsWith(text, s.at + 1, "]"))
            s.at++;
        s.open.pop_back();
        s.next = Next::kOther;
        s.in_key = false;
    } else if (c == ',' && (Top(s) == 'a' || Top(s) == 't')) {
        s.next = Top(s) == 'a' ? Next::kValue : Next::kKey;
    } else if (c == '.' && s.in_key) {
        s.next = Next::kKey;
    } else {
        if (s.next == Next::kKey)
            s.in_key = true;
        if (s.next == Next::kValue)
            s.where = Where::kWord;
        s.next = Next::kOther;
    }
}

// The characters that end a bare value for toml++.
bool EndsWord(char c)
{
    return std::strchr(" \t\r\n]},#", c) && c;
}

} // namespace

bool CheckTomlBytes(const std::string &text, TomlGuardFault *fault)
{
    Scanner s{text, 0, Where::kBare, Next::kKey, false, ""};
    // A UTF-8 byte order mark at the very start is read as such by toml++.
    s.at = StartsWith(text, 0, "\xef\xbb\xbf") ? 3 : 0;
    auto refuse = [&](std::size_t at, const char *what) {
        fault->line = 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
        fault->byte = static_cast<unsigned char>(text[at]);
        fault->where = what;
        return false;
    };
    for (; s.at < text.size(); s.at++) {
        char c = text[s.at];
        switch (s.where) {
        case Where::kBare:
            if (!IsAscii(c))
                return refuse(s.at, "outside a string or a comment");
            ScanBare(s, c);
            break;
        case Where::kWord:
            if (!IsAscii(c))
                return refuse(s.at, "outside a string or a comment");
            if (EndsWord(c)) {
                s.where = Where::kBare;
                ScanBare(s, c);
            }
            break;
        case Where::kComment:
            if (c == '\n') {
                s.where = Where::kBare;
                ScanBare(s, c);
            }
            break;
        case Where::kBasic:
            if (c == '\\' && s.at + 1 < text.size() && text[s.at + 1] != '\n')
                s.at++;
            else if (c == '"' || c == '\n')
                s.where = Where::kBare;
            if (c == '\n')
                ScanBare(s, c);
            break;
        case Where::kLiteral:
            if (c == '\'' || c == '\n')
                s.where = Where::kBare;
            if (c == '\n')
                ScanBare(s, c);
            break;
        case Where::kMultiLiteral:
            if (StartsWith(text, s.at, "'''")) {
                s.at += ClosingQuotes(text, s.at, '\'') - 1;
                s.where = Where::kBare;
            }
            break;
        case Where::kMultiBasic:
            if (c == '\\') {
                // An escape's next byte, or after a line-ending backslash the first byte that
                // is not white space, is asked whether it is white space.
                std::size_t next = s.at + 1;
                while (next < text.size() && text[next] && std::strchr(" \t\r\n", text[next]))
                    next++;
                if (next < text.size() && !IsAscii(text[next]))
                    return refuse(next, "after a backslash in a multi-line string");
                s.at = next == s.at + 1 ? next : next - 1;
            } else if (StartsWith(text, s.at, "\"\"\"")) {
                s.at += ClosingQuotes(text, s.at, '"') - 1;
                s.where = Where::kBare;
            }
            break;
        }
    }
    return true;
}
