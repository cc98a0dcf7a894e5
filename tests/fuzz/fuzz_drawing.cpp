// Fuzz target: the byte stream decoded into calls of the graphics library and of the chart
// and gauge routines, with any arguments. After every call the rules of the library must
// hold: every pixel an index 0..15, no pixel changed outside the area the call may draw in
// (compared with a copy of the screen taken before it), and the viewport as it was unless
// the call sets it. A bar must be exactly its rectangle.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charts.h"
#include "fuzz_bytes.h"
#include "fuzzy_engine.h"
#include "gauges.h"
#include "graphics.h"
#include "memory_backend.h"

namespace
{

// A screen rectangle in 64 bits, so that any corner can be written down exactly.
struct Area {
    long long left, top, right, bottom;
};

const Area kWholeScreen = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
const Area kNothing = {0, 0, -1, -1};

std::uint8_t g_before[kScreenHeight][kScreenWidth];

[[noreturn]] void Fail(const char *call, const char *what)
{
    std::fprintf(stderr, "drawing rule broken by %s: %s\n", call, what);
    std::abort();
}

bool SameViewport(const ViewportSettings &a, const ViewportSettings &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.clip == b.clip;
}

// Where the library may draw under the viewport: inside it with clipping on, anywhere on
// the screen with clipping off.
Area DrawableUnder(const ViewportSettings &v)
{
    if (!v.clip)
        return kWholeScreen;
    return {v.left, v.top, v.right, v.bottom};
}

// A routine's own box at (x, y) of the given size.
Area BoxAt(int x, int y, int right, int bottom)
{
    return {x, y, (long long)x + right, (long long)y + bottom};
}

// Row by row with memcmp and word by word for the indices: a pixel loop would cost the
// fuzzer most of its time in coverage callbacks.
bool IndicesAbove15(const std::uint8_t *pixels)
{
    std::uint64_t high_bits = 0;
    for (std::size_t i = 0; i < sizeof g_before; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, pixels + i, sizeof word);
        high_bits |= word;
    }
    return (high_bits & 0xF0F0F0F0F0F0F0F0u) != 0;
}

bool SameOutside(const std::uint8_t *pixels, const Area &allowed)
{
    for (int y = 0; y < kScreenHeight; y++) {
        const std::uint8_t *row = pixels + y * kScreenWidth;
        const std::uint8_t *before = g_before[y];
        if (y < allowed.top || y > allowed.bottom || allowed.left > allowed.right) {
            if (std::memcmp(row, before, kScreenWidth) != 0)
                return false;
            continue;
        }
        long long left = std::min<long long>(std::max(allowed.left, 0LL), kScreenWidth);
        long long right = std::min<long long>(std::max(allowed.right + 1, 0LL), kScreenWidth);
        if (std::memcmp(row, before, left) != 0 ||
            std::memcmp(row + right, before + right, kScreenWidth - right) != 0)
            return false;
    }
    return true;
}

void CheckScreen(const char *call, const Area &allowed)
{
    const std::uint8_t *pixels = ScreenPixels();
    if (IndicesAbove15(pixels))
        Fail(call, "a pixel holds an index above 15");
    if (!SameOutside(pixels, allowed))
        Fail(call, "a pixel outside its area changed");
}

// The exact picture of a bar: every pixel of the rectangle between the corners (in any
// order, relative to the viewport), cut to the drawable area and the screen, in the fill
// colour (black for the empty pattern), and nothing else changed.
void CheckBar(const ViewportSettings &viewport, int pattern, int colour, long long left,
              long long top, long long right, long long bottom)
{
    static std::uint8_t expected[kScreenHeight][kScreenWidth];
    std::memcpy(expected, g_before, sizeof expected);
    Area drawable = DrawableUnder(viewport);
    Area bar = {viewport.left + std::min(left, right), viewport.top + std::min(top, bottom),
                viewport.left + std::max(left, right), viewport.top + std::max(top, bottom)};
    long long x0 = std::max({bar.left, drawable.left, 0LL});
    long long x1 = std::min({bar.right, drawable.right, (long long)kScreenWidth - 1});
    long long y0 = std::max({bar.top, drawable.top, 0LL});
    long long y1 = std::min({bar.bottom, drawable.bottom, (long long)kScreenHeight - 1});
    std::uint8_t index = pattern == kEmptyFill ? 0 : std::uint8_t(colour & 15);
    for (long long y = y0; y <= y1; y++)
        for (long long x = x0; x <= x1; x++)
            expected[y][x] = index;
    if (std::memcmp(expected, ScreenPixels(), sizeof expected) != 0)
        Fail("bar", "the screen is not the bar's exact rectangle in its fill colour");
}

// A universe or a set of grades: one of the built-in ones or five floats of the stream.
void TakeSet(FuzzBytes *in, float *set)
{
    static const float *const kBuiltIn[] = {T, H, FS, COOL, WARM, HOT, MOIST, HIGH, ZERO};
    std::uint8_t selector = TakeByte(in);
    if (selector % 2 == 0) {
        const float *chosen = kBuiltIn[selector / 2 % (sizeof kBuiltIn / sizeof kBuiltIn[0])];
        std::copy(chosen, chosen + kSetSize, set);
        return;
    }
    for (int i = 0; i < kSetSize; i++)
        set[i] = TakeFloat(in);
}

// Runs one call decoded from the stream and checks the rules after it.
void RunCall(FuzzBytes *in)
{
    ViewportSettings viewport;
    getviewsettings(&viewport);
    std::memcpy(g_before, ScreenPixels(), sizeof g_before);
    Area allowed = kNothing;
    bool keeps_viewport = true;
    const char *call = "";
    std::string texts[4];
    float X[kSetSize], A[kSetSize];

    switch (TakeByte(in) % 21) {
    case 0: {
        call = "setviewport";
        int left = TakeInt(in), top = TakeInt(in), right = TakeInt(in), bottom = TakeInt(in);
        int clip = TakeByte(in) % 3 == 0 ? TakeInt(in) : 1;
        setviewport(left, top, right, bottom, clip);
        ViewportSettings now;
        getviewsettings(&now);
        if (!SameViewport(now, {left, top, right, bottom, clip}))
            Fail(call, "the viewport is not the one given");
        keeps_viewport = false;
        break;
    }
    case 1: {
        call = "setcolor";
        setcolor(TakeInt(in));
        if (getcolor() < 0 || getcolor() > 15)
            Fail(call, "getcolor is not an index 0..15");
        break;
    }
    case 2:
        call = "setwritemode";
        setwritemode(TakeByte(in) % 2 ? TakeByte(in) % 2 : TakeInt(in));
        break;
    case 3: {
        call = "setfillstyle";
        int pattern = TakeInt(in);
        setfillstyle(pattern, TakeInt(in));
        break;
    }
    case 4: {
        call = "settextjustify";
        int horizontal = TakeByte(in) % 2 ? TakeByte(in) % 3 : TakeInt(in);
        int vertical = TakeByte(in) % 2 ? TakeByte(in) % 3 : TakeInt(in);
        settextjustify(horizontal, vertical);
        break;
    }
    case 5: {
        call = "putpixel";
        int x = TakeInt(in), y = TakeInt(in);
        putpixel(x, y, TakeInt(in));
        allowed = DrawableUnder(viewport);
        break;
    }
    case 6: {
        call = "getpixel";
        int x = TakeInt(in), y = TakeInt(in);
        int pixel = getpixel(x, y);
        if (pixel < 0 || pixel > 15)
            Fail(call, "getpixel is not an index 0..15");
        break;
    }
    case 7: {
        call = "line";
        int x1 = TakeInt(in), y1 = TakeInt(in), x2 = TakeInt(in), y2 = TakeInt(in);
        line(x1, y1, x2, y2);
        allowed = DrawableUnder(viewport);
        break;
    }
    case 8: {
        call = "rectangle";
        int left = TakeInt(in), top = TakeInt(in), right = TakeInt(in), bottom = TakeInt(in);
        rectangle(left, top, right, bottom);
        allowed = DrawableUnder(viewport);
        break;
    }
    case 9: {
        call = "bar";
        int pattern = TakeInt(in), colour = TakeInt(in);
        setfillstyle(pattern, colour);
        int left = TakeInt(in), top = TakeInt(in), right = TakeInt(in), bottom = TakeInt(in);
        bar(left, top, right, bottom);
        CheckBar(viewport, pattern, colour, left, top, right, bottom);
        allowed = DrawableUnder(viewport);
        break;
    }
    case 10: {
        call = "outtextxy";
        int x = TakeInt(in), y = TakeInt(in);
        outtextxy(x, y, TakeText(in, &texts[0]));
        allowed = DrawableUnder(viewport);
        break;
    }
    case 11:
        call = "clearviewport";
        clearviewport();
        allowed = {viewport.left, viewport.top, viewport.right, viewport.bottom};
        break;
    case 12: {
        call = "cleardevice";
        cleardevice();
        ViewportSettings now;
        getviewsettings(&now);
        if (!SameViewport(now, {0, 0, kScreenWidth - 1, kScreenHeight - 1, 1}))
            Fail(call, "the viewport is not the whole screen");
        allowed = kWholeScreen;
        keeps_viewport = false;
        break;
    }
    case 13:
        call = "getviewsettings";
        getviewsettings(TakeByte(in) % 2 ? nullptr : &viewport);
        break;
    case 14: {
        call = "DrawSetPanel";
        int x = TakeInt(in), y = TakeInt(in);
        const char *title = TakeText(in, &texts[0]);
        const char *label1 = TakeText(in, &texts[1]);
        const char *label2 = TakeText(in, &texts[2]);
        DrawSetPanel(x, y, title, label1, label2, TakeText(in, &texts[3]));
        allowed = BoxAt(x, y, 319, 150);
        break;
    }
    case 15: {
        call = "PlotFuzzySet";
        int x = TakeInt(in), y = TakeInt(in);
        TakeSet(in, X);
        TakeSet(in, A);
        PlotFuzzySet(x, y, X, A, TakeInt(in));
        allowed = BoxAt(x, y, 319, 150);
        break;
    }
    case 16: {
        call = "DrawValueCursor";
        int x = TakeInt(in), y = TakeInt(in);
        float xo = TakeFloat(in);
        TakeSet(in, X);
        DrawValueCursor(x, y, xo, X);
        allowed = BoxAt(x, y, 319, 150);
        break;
    }
    case 17: {
        call = "DrawGaugeFrame";
        int x = TakeInt(in), y = TakeInt(in);
        DrawGaugeFrame(x, y, TakeText(in, &texts[0]));
        allowed = BoxAt(x, y, 80, 145);
        break;
    }
    case 18: {
        call = "DrawGaugeValue";
        int x = TakeInt(in), y = TakeInt(in);
        float xo = TakeFloat(in);
        TakeSet(in, X);
        DrawGaugeValue(x, y, xo, X, TakeInt(in));
        allowed = BoxAt(x, y, 80, 145);
        break;
    }
    case 19: {
        call = "grapherrormsg";
        const char *message = grapherrormsg(TakeInt(in));
        if (message == nullptr || message[0] == '\0')
            Fail(call, "a result code has no message");
        break;
    }
    default:
        call = "getcolor";
        if (getcolor() < 0 || getcolor() > 15)
            Fail(call, "getcolor is not an index 0..15");
        break;
    }

    CheckScreen(call, allowed);
    if (keeps_viewport) {
        ViewportSettings now;
        getviewsettings(&now);
        if (!SameViewport(now, viewport))
            Fail(call, "the caller's viewport was not given back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    closegraph();
    MemoryResetBackend();
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != kGraphicsOk)
        Fail("initgraph", "the in-memory screen did not open");
    FuzzBytes in = {data, size};
    while (FuzzBytesLeft(&in))
        RunCall(&in);
    return 0;
}
