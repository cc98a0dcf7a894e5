// surface_render: runs the engine at every point of the one-unit grid over the temperature and
// humidity universes and saves the control surface as a banded map, a 640 x 480 indexed PNG.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame_files.h"
#include "fuzzy_engine.h"
#include "graphics.h"
#include "memory_backend.h"
#include "surface_picture.h"

// The engine's inputs for the next cycle, and the output of the latest one.
static float g_temperature;
static float g_humidity;
static float g_fan_speed;

// The engine's hooks for this program. There is nothing to initialise, because SampleSurface
// stores the inputs before it runs a cycle.
void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = g_temperature;
    *Vo = g_humidity;
}

// Keeps the speed for SampleSurface, which must read it before the next cycle replaces it.
void SetOutput(float Yo)
{
    g_fan_speed = Yo;
}

static void SampleSurface(SurfaceSpeeds &speeds)
{
    for (int t = 0; t < kSurfacePoints; t++) {
        for (int h = 0; h < kSurfacePoints; h++) {
            // The index is added to the start of the universe rather than summed up step by step,
            // so index 80 lands on T[4] once main has checked the span.
            g_temperature = T[0] + float(t);
            g_humidity = H[0] + float(h);
            RunControlCycle();
            speeds[t][h] = g_fan_speed;
        }
    }
}

static void PrintHelp(void)
{
    std::printf("Usage: surface_render OUT\n"
                "\n"
                "Runs the controller at every whole temperature from %g to %g F and every whole\n"
                "humidity from %g to %g %% and writes the fan speeds to OUT as a 640 x 480 PNG\n"
                "in the 16 VGA colours: a map banded every %d rpm, with the %g rpm contour.\n",
                double(T[0]), double(T[4]), double(H[0]), double(H[4]), kSurfaceBandRpm,
                double(kSurfaceContourRpm));
}

int main(int argc, char **argv)
{
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        PrintHelp();
        return 0;
    }
    // A leading dash is refused, so a mistyped option does not become the name of the output file.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "Usage: surface_render OUT\nTry 'surface_render --help'.\n");
        return 2;
    }
    // 81 points one unit apart span 80 units. With another span the grid would stop short of the
    // universe's end or run past it.
    if (T[4] - T[0] != kSurfacePoints - 1 || H[4] - H[0] != kSurfacePoints - 1) {
        std::fprintf(stderr, "surface_render: the universes do not span %d units\n",
                     kSurfacePoints - 1);
        return 1;
    }

    // Static because the 81 x 81 floats take about 26 KB, which is kept off the stack.
    static SurfaceSpeeds speeds;
    SampleSurface(speeds);
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != kGraphicsOk) {
        std::fprintf(stderr, "surface_render: the in-memory screen did not open\n");
        return 1;
    }
    DrawControlSurface(speeds);
    // The snapshot is taken while the screen is still open, so closegraph has to follow it.
    bool written = WriteFramePng(argv[1], MemoryScreenSnapshot());
    closegraph();
    if (!written) {
        std::fprintf(stderr, "surface_render: cannot write %s: %s\n", argv[1],
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
