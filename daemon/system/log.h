// The daemon's log on standard error: with sd-daemon priority prefixes when the journal reads
// it (JOURNAL_STREAM is set), plain otherwise.
#ifndef FUZZYFAND_LOG_H
#define FUZZYFAND_LOG_H

enum class LogLevel { kError = 3, kWarning = 4, kInfo = 6 };

// One line, printf-style, without the trailing newline.
void LogLine(LogLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));

#endif
