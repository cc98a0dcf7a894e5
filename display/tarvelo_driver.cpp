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

// One input chart: its panel, its three sets (plotted in colours 10, 11, 12) and, for the
// inputs, the cursor at the current value.
struct InputChart {
    int x, y;
    const char *title;
    const char *labels[3];
    const float *X;
    const float *sets[3];
    const float *cursor; // null: no cursor at start-up
};

static const InputChart kCharts[] = {
    {319, 0, "Temperature (F)", {"COOL", "WARM", "HOT"}, T, {COOL, WARM, HOT}, &t_cur},
    {319, 150, "Humidity (%)", {"DRY", "MOIST", "WET"}, H, {DRY, MOIST, WET}, &h_cur},
    {319, 300, "FanSpeed (rpm)", {"LOW", "MED", "HIGH"}, FS, {LOW, MED, HIGH}, nullptr},
};
static const int kSetColours[3] = {10, 11, 12};

struct Gauge {
    int x, y;
    const char *label;
    const float *value;
    const float *X;
    int colour;
};

static const Gauge kTemperatureGauge = {10, 170, "T", &t_cur, T, 10};
static const Gauge kHumidityGauge = {110, 170, "H", &h_cur, H, 11};
static const Gauge kFanSpeedGauge = {210, 170, "FS", &fs_cur, FS, 14};
static const Gauge *const kGauges[] = {&kTemperatureGauge, &kHumidityGauge, &kFanSpeedGauge};

// The output chart at (0, 0) and the fan-speed chart at (319, 300) both carry the output cursor.
static const int kOutputX = 0;
static const int kOutputY = 0;
static const int kFanSpeedChartX = 319;
static const int kFanSpeedChartY = 300;

// What an arrow key moves: one input by one unit within its universe, with its chart
// cursor and gauge.
struct InputKey {
    int key;
    float *value;
    const float *X;
    int direction;
    int chart_x, chart_y;
    const Gauge *gauge;
};

static const InputKey kInputKeys[] = {
    {kKeyUp, &t_cur, T, +1, 319, 0, &kTemperatureGauge},
    {kKeyDown, &t_cur, T, -1, 319, 0, &kTemperatureGauge},
    {kKeyRight, &h_cur, H, +1, 319, 150, &kHumidityGauge},
    {kKeyLeft, &h_cur, H, -1, 319, 150, &kHumidityGauge},
};

static const int kQuitKeys[] = {'Q', 'q', kKeyWindowClosed};

// What the pointer moves: temperature in its chart and gauge, humidity in its own.
static const PointerInput kPointerInputs[] = {
    {319, 0, 10, 170, T, &t_cur, kKeyUp, kKeyDown},
    {319, 150, 110, 170, H, &h_cur, kKeyRight, kKeyLeft},
};
static const int kPointerInputCount = sizeof kPointerInputs / sizeof kPointerInputs[0];

static void DrawGauge(const Gauge &gauge)
{
    DrawGaugeValue(gauge.x, gauge.y, *gauge.value, gauge.X, gauge.colour);
}

void InitController(void)
{
    InitGraphics();

    setcolor(15);
    settextjustify(kLeftText, kTopText);
    for (const HelpLine &help : kHelp)
        outtextxy(kHelpX, help.y, help.text);

    for (const InputChart &chart : kCharts) {
        DrawSetPanel(chart.x, chart.y, chart.title, chart.labels[0], chart.labels[1],
                     chart.labels[2]);
        for (int i = 0; i < 3; i++)
            PlotFuzzySet(chart.x, chart.y, chart.X, chart.sets[i], kSetColours[i]);
        if (chart.cursor)
            DrawValueCursor(chart.x, chart.y, *chart.cursor, chart.X);
    }

    for (const Gauge *gauge : kGauges) {
        DrawGaugeFrame(gauge->x, gauge->y, gauge->label);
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
    DrawValueCursor(kFanSpeedChartX, kFanSpeedChartY, fs_cur, FS);
}

static void MoveInput(const InputKey &move)
{
    float *value = move.value;
    const float *X = move.X;
    DrawValueCursor(move.chart_x, move.chart_y, *value, X);
    *value = StepInput(*value, X, move.direction);
    DrawValueCursor(move.chart_x, move.chart_y, *value, X);
    DrawGauge(*move.gauge);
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
        if (key != kKeyPointer)
            return key;
        PointerEvent event;
        getpointerevent(&event);
        g_pending_presses =
            ArrowPressesForPointer(event, kPointerInputs, kPointerInputCount, &g_drag);
    }
}

static void ApplyKey(int key)
{
    for (int quit : kQuitKeys) {
        if (key == quit) {
            CloseGraphics();
            std::exit(0);
        }
    }
    for (const InputKey &move : kInputKeys) {
        if (key == move.key) {
            MoveInput(move);
            return;
        }
    }
}

void SetOutput(float Yo)
{
    fs_cur = Yo;
    ToggleOutputOverlays();
    DrawGauge(kFanSpeedGauge);
    ShowRulesPanel(t_cur, h_cur);
    ApplyKey(NextKey());
    ToggleOutputOverlays();
}
