// Appending to a fixed buffer without ever writing past it.
#include "text_buffer.h"

#include <cstdarg>
#include <cstdio>

// Builds a text piece by piece in storage the caller owns. StartText comes first; AppendText then
// formats into the room left and advances length, or sets overflowed, which stays set and turns
// later appends into no-ops. AppendJsonString works through AppendText.
void StartText(TextBuffer *text, char *storage, std::size_t capacity)
{
    *text = {storage, capacity, 0, false};
    if (capacity > 0)
        storage[0] = 0;
}

void AppendText(TextBuffer *text, const char *format, ...)
{
    if (text->overflowed)
        return;
    std::size_t room = text->capacity - text->length;
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(text->data + text->length, room, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length needed without the terminator: with 4 bytes of room, "abcd"
    // returns 4 and is already cut.
    if (written < 0 || std::size_t(written) >= room) {
        text->overflowed = true;
        text->data[text->length] = 0;
        return;
    }
    text->length += std::size_t(written);
}

void AppendJsonString(TextBuffer *text, const char *value)
{
    AppendText(text, "\"");
    for (const char *p = value; *p && !text->overflowed; p++) {
        // Where char is signed, UTF-8 bytes would be negative and pass for control characters.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\')
            AppendText(text, "\\%c", c);
        else if (c < 0x20)
            AppendText(text, "\\u%04x", c);
        else
            AppendText(text, "%c", c);
    }
    AppendText(text, "\"");
}
