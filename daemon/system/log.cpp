// One log line at a time on standard error, prefixed <N> for the journal.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void LogLine(LogLevel level, const char *format, ...)
{
    static const bool journal = std::getenv("JOURNAL_STREAM") != nullptr;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (journal)
        std::fprintf(stderr, "<%d>%s\n", int(level), line);
    else
        std::fprintf(stderr, "fuzzyfand: %s\n", line);
    std::fflush(stderr);
}
