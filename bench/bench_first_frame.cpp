// Time from exec to the first frame on the screen, of TARVELO and of a bare SDL2 window (the
// anchor): the root window is painted a colour neither program draws, and a pixel that either
// window covers is read back until it changes. Needs a display; run it through
// bench/run-first-frame-bench.sh, which gives one without and one with a window manager.
//
// Usage: bench_first_frame [BENCHMARK OPTION...] TARVELO ANCHOR
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// A pixel inside a 640 x 480 window on a 1024 x 768 screen whether it is centred there or
// placed at the top left.
constexpr int kProbeX = 320, kProbeY = 300;
constexpr unsigned long kRootRgb = 0xff00ff;
constexpr auto kPollInterval = std::chrono::microseconds(200);
constexpr auto kGiveUp = std::chrono::seconds(10);

Display *g_display;

unsigned long ProbePixel()
{
    XImage *image = XGetImage(g_display, DefaultRootWindow(g_display), kProbeX, kProbeY, 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return kRootRgb;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

// Waits until the probe shows the root's colour (when it is true) or another one; false after
// kGiveUp.
bool WaitForProbe(bool root_colour)
{
    auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    while ((ProbePixel() == kRootRgb) != root_colour) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

void FirstFrame(benchmark::State &state, const char *program)
{
    XSetWindowBackground(g_display, DefaultRootWindow(g_display), kRootRgb);
    XClearWindow(g_display, DefaultRootWindow(g_display));
    XSync(g_display, False);
    for (auto _ : state) {
        if (!WaitForProbe(true)) {
            state.SkipWithError("the screen did not clear");
            break;
        }
        auto started = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            execl(program, program, static_cast<char *>(nullptr));
            _exit(127);
        }
        bool shown = WaitForProbe(false);
        auto elapsed = std::chrono::steady_clock::now() - started;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (!shown) {
            state.SkipWithError("no frame within 10 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s [BENCHMARK OPTION...] TARVELO ANCHOR\n", argv[0]);
        return 2;
    }
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    for (auto [name, program] :
         {std::pair{"FirstFrame/tarvelo", argv[1]}, std::pair{"FirstFrame/sdl2_anchor", argv[2]}})
        benchmark::RegisterBenchmark(name, FirstFrame, program)
            ->UseManualTime()
            ->Iterations(40)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(g_display);
    return 0;
}
