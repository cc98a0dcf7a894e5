// fuzzyfan-export: writes the controller's built-in knowledge base to standard output in the
// format of another fuzzy tool, named by --format.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export_writers.h"

// Turns a format name from the command line into a call of the matching writer on standard output.
// main reads the arguments, FindFormat looks the name up in the table, and the writer runs only
// once both have succeeded, so a bad command line leaves standard output empty. The exit status is
// 2 for a usage error and 1 when the output cannot be written.
struct ExportFormat {
    const char *name;
    void (*write)(std::FILE *out);
};

static const ExportFormat kFormats[] = {
    {"fll", WriteFll},
    {"fcl", WriteFcl},
    {"fis", WriteFis},
};

static const char kUsage[] = "usage: fuzzyfan-export --format fll|fcl|fis\n";

static int UsageError(const char *what, const char *argument)
{
    std::fprintf(stderr, "fuzzyfan-export: %s%s\n%s", what, argument, kUsage);
    return 2;
}

static const ExportFormat *FindFormat(const char *name)
{
    for (const ExportFormat &format : kFormats)
        if (std::strcmp(format.name, name) == 0)
            return &format;
    return nullptr;
}

int main(int argc, char **argv)
{
    const char *format_name = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // The 9 is the length of "--format=", so "--format=fll" leaves "fll" as the name.
        if (std::strncmp(argument, "--format=", 9) == 0) {
            format_name = argument + 9;
        } else if (std::strcmp(argument, "--format") == 0) {
            if (i + 1 == argc)
                return UsageError("--format needs a format", "");
            format_name = argv[++i];
        } else {
            return UsageError("unknown argument ", argument);
        }
    }
    if (format_name == nullptr)
        return UsageError("no format given", "");
    const ExportFormat *format = FindFormat(format_name);
    if (format == nullptr)
        return UsageError("unknown format ", format_name);

    format->write(stdout);
    // Output is buffered, so a full disk may show only at the flush; ferror also catches an
    // earlier failed write, which a later successful flush would hide.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "fuzzyfan-export: cannot write standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
