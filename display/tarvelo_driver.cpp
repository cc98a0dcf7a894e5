// TARVELO's driver: draws the charts and gauges, shows each cycle's output while it waits
// for a key, and moves temperature and humidity one unit per arrow key (the pointer presses
// those keys too).
#include "tarvelo_driver.h"

#include <cstdlib>

#include "charts.h"
#include "fuzzy_engine.h"
#include "gauges.h"
#include "graphics.h"
#include "input_step.h"
#include "keyboard.h"
#include "pointer_keys.h"
#include "rules_panel.h"
#include "screen.h"

float t_cur = kStartTemperature;
float h_cur = kStartHumidity;
float fs_cur = kStartFanSpeed;

// The drag in progress, and the arrow presses of the latest pointer event not yet applied.
static PointerDrag g_drag;
static ArrowPresses g_pending_presses;

void ResetTarveloDriver(void)
{
    t_cur = kStartTemperature;
    h_cur = kStartHumidity;
    fs_cur = kStartFanSpeed;
    g_drag = PointerDrag{};
    g_pending_presses = ArrowPresses{};
}

struct HelpLine {
    int y;
    const char *text;
};

static const int kHelpX = 20;
static const HelpLine kHelp[] = {
    {350, "Tarvelo Controller"},
    {370, "Increase Temperature - CURSOR UP"},
    {380, "Decrease Temperature - CURSOR DOWN"},
    {390, "Increase Humidity    - CURSOR RIGHT"},
    {400, "Decrease Humidity    - CURSOR LEFT"},
    {410, "Quit program         - Q,q"},
};

// One variable of the screen, one row for everything that shows or moves it: its chart panel
// (three sets plotted in colours 10, 11, 12) and its gauge, and for an input the arrow keys
// that raise and lower it by one unit, the cursor at its value and the pointer that presses
// those keys.
struct ScreenVariable {
    int chart_x, chart_y;
    const char *title;
    const char *labels[3];
    const float *X;
    const float *sets[3];
    int gauge_x, gauge_y;
    const char *gauge_label;
    int gauge_colour;
    float *value;
    int raise_key, lower_key; // 0 for the output, which no key moves
};

// clang-format off
static constexpr ScreenVariable kTemperature = {
    319, 0,   "Temperature (F)", {"COOL", "WARM", "HOT"}, T,  {COOL, WARM, HOT},
    10,  170, "T",  10, &t_cur,  kKeyUp,    kKeyDown};
static constexpr ScreenVariable kHumidity = {
    319, 150, "Humidity (%)",    {"DRY", "MOIST", "WET"}, H,  {DRY, MOIST, WET},
    110, 170, "H",  11, &h_cur,  kKeyRight, kKeyLeft};
static constexpr ScreenVariable kFanSpeed = {
    319, 300, "FanSpeed (rpm)",  {"LOW", "MED", "HIGH"},  FS, {LOW, MED, HIGH},
    210, 170, "FS", 14, &fs_cur, 0,         0};
// clang-format on
static const ScreenVariable *const kVariables[] = {&kTemperature, &kHumidity, &kFanSpeed};
static const int kSetColours[3] = {10, 11, 12};

static bool IsInput(const ScreenVariable &variable)
{
    return variable.raise_key != 0;
}

// The output chart at (0, 0) and the fan-speed chart both carry the output cursor.
static const int kOutputX = 0;
static const int kOutputY = 0;

static constexpr PointerInput PointerInputOf(const ScreenVariable &input)
{
    return {input.chart_x, input.chart_y, input.gauge_x,   input.gauge_y,
            input.X,       input.value,   input.raise_key, input.lower_key};
}

// What the pointer moves: each input in its chart and gauge.
static constexpr PointerInput kPointerInputs[] = {PointerInputOf(kTemperature),
                                                  PointerInputOf(kHumidity)};
static const int kPointerInputCount = sizeof kPointerInputs / sizeof kPointerInputs[0];

static void DrawGauge(const ScreenVariable &variable)
{
    DrawGaugeValue(variable.gauge_x, variable.gauge_y, *variable.value, variable.X,
                   variable.gauge_colour);
}

void InitController(void)
{
    InitGraphics();

    setcolor(15);
    settextjustify(kLeftText, kTopText);
    for (const HelpLine &help : kHelp)
        outtextxy(kHelpX, help.y, help.text);

    for (const ScreenVariable *chart : kVariables) {
        DrawSetPanel(chart->chart_x, chart->chart_y, chart->title, chart->labels[0],
                     chart->labels[1], chart->labels[2]);
        for (int i = 0; i < 3; i++)
            PlotFuzzySet(chart->chart_x, chart->chart_y, chart->X, chart->sets[i], kSetColours[i]);
        if (IsInput(*chart))
            DrawValueCursor(chart->chart_x, chart->chart_y, *chart->value, chart->X);
    }

    for (const ScreenVariable *gauge : kVariables) {
        DrawGaugeFrame(gauge->gauge_x, gauge->gauge_y, gauge->gauge_label);
        DrawGauge(*gauge);
    }

    DrawSetPanel(kOutputX, kOutputY, "TarveloSpeed (rpm)", "LOW", "MED", "HIGH");
}

void GetInputs(float *Uo, float *Vo)
{
    *Uo = t_cur;
    *Vo = h_cur;
}

// The aggregated set and the two output cursors, drawn in exclusive-or: a second call
// with the same values removes them.
static void ToggleOutputOverlays(void)
{
    PlotFuzzySet(kOutputX, kOutputY, FS, O, 15);
    DrawValueCursor(kOutputX, kOutputY, fs_cur, FS);
    DrawValueCursor(kFanSpeed.chart_x, kFanSpeed.chart_y, fs_cur, FS);
}

static void MoveInput(const ScreenVariable &input, int direction)
{
    float *value = input.value;
    const float *X = input.X;
    DrawValueCursor(input.chart_x, input.chart_y, *value, X);
    *value = StepInput(*value, X, direction);
    DrawValueCursor(input.chart_x, input.chart_y, *value, X);
    DrawGauge(input);
}

// The next key: the pending arrow presses of a pointer event first, one per cycle, so the
// screen is shown only once they are done; pointer events that move nothing cost no cycle.
static int NextKey(void)
{
    for (;;) {
        if (g_pending_presses.count > 0) {
            g_pending_presses.count--;
            return g_pending_presses.key;
        }
        int key = GetKey();
        if (key != kKeyPointerEvent)
            return key;
        PointerEvent event;
        getpointerevent(&event);
        g_pending_presses =
            ArrowPressesForPointer(event, kPointerInputs, kPointerInputCount, &g_drag);
    }
}

static void ApplyKey(int key)
{
    if (IsQuitKey(key)) {
        CloseGraphics();
        std::exit(0);
    }
    for (const ScreenVariable *input : kVariables) {
        if (!IsInput(*input))
            continue;
        if (key == input->raise_key || key == input->lower_key) {
            MoveInput(*input, key == input->raise_key ? +1 : -1);
            return;
        }
    }
}

void SetOutput(float Yo)
{
    fs_cur = Yo;
    ToggleOutputOverlays();
    DrawGauge(kFanSpeed);
    ShowRulesPanel(t_cur, h_cur);
    ApplyKey(NextKey());
    ToggleOutputOverlays();
}
