// Decoding built-in XPM pixmaps into 32-bit pixels.
#include "xpm_image.h"

#include <cstdio>
#include <cstring>

// More colours or wider pixel codes than any built-in pixmap needs are refused.
constexpr int kMaxColours = 256;
constexpr int kMaxCodeLength = 2;

struct XpmColour {
    // Holds no terminator, and with one-character codes the second byte stays unset, so codes are
    // compared over code_length bytes only.
    char code[kMaxCodeLength];
    std::uint32_t argb;
};

static bool ParseHexColour(const char *text, std::uint32_t *argb)
{
    unsigned value = 0;
    int used = 0;
    // The %n count shows how far the scan got: "#12345" stops at 6 and is refused, while a seventh
    // digit is left at text[7] and fails the last test.
    if (std::sscanf(text, "#%6x%n", &value, &used) != 1 || used != 7 || text[used] != '\0')
        return false;
    *argb = 0xFF000000u | value;
    return true;
}

// One colour line: the code, then the key "c" and its value.
static bool ParseColour(const char *line, int code_length, XpmColour *colour)
{
    // Keeps the copy below and the scan after the code inside the string.
    if (int(std::strlen(line)) < code_length)
        return false;
    // Copied by position rather than scanned, because a space can itself be a code character.
    std::memcpy(colour->code, line, code_length);
    char key[8], value[32];
    // The widths 7 and 31 leave room for the terminators in key and value.
    if (std::sscanf(line + code_length, " %7s %31s", key, value) != 2 || std::strcmp(key, "c") != 0)
        return false;
    if (std::strcmp(value, "None") == 0 || std::strcmp(value, "none") == 0) {
        colour->argb = 0;
        return true;
    }
    return ParseHexColour(value, &colour->argb);
}

static bool FindColour(const XpmColour *colours, int count, const char *code, int code_length,
                       std::uint32_t *argb)
{
    // The first match wins, so a repeated code keeps its earlier colour.
    for (int i = 0; i < count; i++) {
        if (std::memcmp(colours[i].code, code, code_length) == 0) {
            *argb = colours[i].argb;
            return true;
        }
    }
    return false;
}

bool DecodeXpm(const char *const *lines, int line_count, std::uint32_t *argb, int capacity,
               int *width, int *height)
{
    int columns = 0, rows = 0, colour_count = 0, code_length = 0;
    if (line_count < 1 ||
        std::sscanf(lines[0], "%d %d %d %d", &columns, &rows, &colour_count, &code_length) != 4)
        return false;
    // The order matters: rows is known to be positive before it divides capacity, and dividing
    // avoids the overflow that columns * rows could have. A capacity of 1024 with 32 rows allows
    // up to 32 columns.
    if (columns <= 0 || rows <= 0 || colour_count <= 0 || colour_count > kMaxColours ||
        code_length <= 0 || code_length > kMaxCodeLength || columns > capacity / rows ||
        line_count != 1 + colour_count + rows)
        return false;

    XpmColour colours[kMaxColours];
    for (int i = 0; i < colour_count; i++)
        if (!ParseColour(lines[1 + i], code_length, &colours[i]))
            return false;

    for (int y = 0; y < rows; y++) {
        const char *row = lines[1 + colour_count + y];
        // The exact length keeps each code read below within the row.
        if (int(std::strlen(row)) != columns * code_length)
            return false;
        // A code without a colour line fails the whole decoding; pixels already written to argb
        // stay, but width and height are set only on success.
        for (int x = 0; x < columns; x++)
            if (!FindColour(colours, colour_count, row + x * code_length, code_length,
                            &argb[y * columns + x]))
                return false;
    }
    *width = columns;
    *height = rows;
    return true;
}
