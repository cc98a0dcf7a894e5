// A fixed buffer that texts are appended to (JSON, Prometheus's format), with JSON string
// escaping. An append that does not fit marks the buffer overflowed instead of cutting a
// text in two; a builder then refuses to publish it.
#ifndef DAEMON_TEXT_BUFFER_H
#define DAEMON_TEXT_BUFFER_H

#include <cstddef>

struct TextBuffer {
    char *data;
    std::size_t capacity;
    std::size_t length;
    bool overflowed;
};

void StartText(TextBuffer *text, char *storage, std::size_t capacity);
// printf-style append.
void AppendText(TextBuffer *text, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The value as a JSON string, quotes included; control characters as \u escapes.
void AppendJsonString(TextBuffer *text, const char *value);

#endif
