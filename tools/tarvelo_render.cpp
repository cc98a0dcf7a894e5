// tarvelo_render: draws headlessly the screen TARVELO shows while it waits for a key after a
// given key sequence, and saves it as a PNG in the VGA colours (or as raw palette indices).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame_files.h"
#include "key_names.h"
#include "keyboard.h"
#include "palette.h"
#include "png_writer.h"
#include "render_frame.h"

// Exit statuses besides 0.
constexpr int kWriteFailed = 1;
constexpr int kUsageError = 2;

// out_path points into argv and is null until OUT has been read. main uses that to tell options,
// which come before OUT, from keys, which come after it.
struct RenderRequest {
    const char *out_path;
    bool raw;
    bool burst;
};

// The key names, wrapped into indented lines.
static void PrintKeyNames(std::FILE *to)
{
    // The added space ends the last name too, so the loop, which cuts at spaces, does not lose it.
    std::string names = KeyNameList() + ' ';
    std::string line;
    for (std::size_t start = 0, space; (space = names.find(' ', start)) != std::string::npos;
         start = space + 1) {
        std::string name = names.substr(start, space - start);
        // Each name is stored with a space before it, so a line grows to at most 71 characters, or
        // 74 columns with the indent. The test comes before the name is added, and the name that
        // does not fit starts the next line.
        if (line.size() + name.size() > 70) {
            std::fprintf(to, "   %s\n", line.c_str());
            line.clear();
        }
        line += ' ' + name;
    }
    // The loop prints a line when the next name overflows it, so the last one is still pending
    // here.
    std::fprintf(to, "   %s\n", line.c_str());
}

static void PrintHelp(std::FILE *to)
{
    std::fprintf(to, "Usage: tarvelo_render [--raw] [--burst] OUT [KEY...]\n"
                     "       tarvelo_render --palette\n"
                     "\n"
                     "Draws the screen TARVELO shows when it waits for the next key after the\n"
                     "given keys, without a window, and writes it to OUT: a 640 x 480 PNG of\n"
                     "palette indices in the standard VGA colours, or with --raw the 307200\n"
                     "indices (0..15), one byte per pixel, row by row from the top left.\n"
                     "With --burst the keys arrive all at once, as keys typed while TARVELO\n"
                     "was stopped do, rather than one at a time; the screen is the same.\n"
                     "--palette prints the 16 colours, RRGGBB in hexadecimal, by index.\n"
                     "\n"
                     "Each KEY is one key press, given as a key name (in any case):\n");
    PrintKeyNames(to);
    std::fprintf(to, "or as a single printable character, as typed, e.g. x or 7 (q and Q end the\n"
                     "program, so there would be no screen to draw: they are refused). A key\n"
                     "followed by *N is pressed N times (N = 1..10000), e.g. up*3.\n"
                     "\n"
                     "Example: tarvelo_render shot.png up*3 right left down f1 x\n");
}

static void PrintPalette(void)
{
    // Padded to six digits, so a colour with no red keeps its leading zeros and the line number
    // gives the index.
    for (std::uint32_t colour : kVgaPalette)
        std::printf("%06X\n", unsigned(colour));
}

static bool EndsProgram(const KeyBytes &key)
{
    // The length test keeps two-byte keys out: {0, 113} contains the code of q as its scan code
    // but does not quit.
    return key.size() == 1 && IsQuitKey(key[0]);
}

// Returns the exit status, so that main can report and leave in one statement.
static int UsageError(const std::string &message)
{
    std::fprintf(stderr, "tarvelo_render: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'tarvelo_render --help'.\n");
    return kUsageError;
}

int main(int argc, char **argv)
{
    RenderRequest request{nullptr, false, false};
    std::vector<KeyBytes> keys;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // Options are recognised until OUT is known. After it the same text goes to
        // ParseKeyArgument as a key, so a lone - there is the minus key.
        if (request.out_path == nullptr && (arg == "--help" || arg == "-h")) {
            PrintHelp(stdout);
            return 0;
        }
        if (request.out_path == nullptr && arg == "--palette") {
            PrintPalette();
            return 0;
        }
        if (request.out_path == nullptr && arg == "--raw") {
            request.raw = true;
            continue;
        }
        if (request.out_path == nullptr && arg == "--burst") {
            request.burst = true;
            continue;
        }
        if (request.out_path == nullptr) {
            // A lone - is let through and taken as the output name.
            if (arg.size() > 1 && arg[0] == '-')
                return UsageError("unknown option " + arg);
            request.out_path = argv[i];
            continue;
        }
        std::string error;
        if (!ParseKeyArgument(arg, &keys, &error))
            return UsageError(error);
        // A successful parse has appended at least one press, so back() exists, and the repeats of
        // one argument are equal, so looking at the last covers them all: q*3 is refused like q.
        // If it were let through, RenderFrameForKeys would stop at that key and silently ignore
        // those after it.
        if (EndsProgram(keys.back()))
            return UsageError("\"" + arg + "\" would end the program before the screen is shown");
    }
    if (request.out_path == nullptr)
        return UsageError("no output file given");
    // Tested before rendering, so that the run is not done in vain. The command line itself is
    // valid, hence kWriteFailed and not kUsageError.
    if (!request.raw && !PngWriterAvailable()) {
        std::fprintf(stderr,
                     "tarvelo_render: this build writes no PNG files (it was built without "
                     "libpng, FUZZYFAN_BUILD_TOOLS=OFF); use --raw for the palette indices\n");
        return kWriteFailed;
    }

    std::vector<std::uint8_t> frame = RenderFrameForKeys(keys, request.burst);
    // Both writers take the same frame, so --raw changes the file format and not the picture.
    bool ok = request.raw ? WriteFrameRaw(request.out_path, frame)
                          : WriteFramePng(request.out_path, frame);
    if (!ok) {
        std::fprintf(stderr, "tarvelo_render: cannot write %s: %s\n", request.out_path,
                     std::strerror(errno));
        return kWriteFailed;
    }
    return 0;
}
