// A check of configuration text before toml++ parses it. toml++ 3.3.0 (Debian 12's) reaches
// undefined behaviour when it asks whether some non-ASCII characters are white space (its
// issues 190 and 295, fixed in 3.4): a non-ASCII character where white space may stand, that
// is anywhere outside a string or a comment, or right after a backslash in a multi-line basic
// string. TOML 1.0 allows no such character there, so refusing it changes no valid file.
#ifndef FUZZYFAND_TOML_GUARD_H
#define FUZZYFAND_TOML_GUARD_H

#include <cstddef>
#include <string>

struct TomlGuardFault {
    int line = 0;       // 1-based line of the refused byte
    unsigned char byte; // the byte itself
    const char *where;  // "outside a string or a comment", or "after a backslash in a string"
};

// True when text holds non-ASCII bytes only inside strings and comments, and none that starts
// an escape or a line-ending backslash's next line in a multi-line basic string.
bool CheckTomlBytes(const std::string &text, TomlGuardFault *fault);

#endif
