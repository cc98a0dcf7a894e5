// The pointer as a second keyboard: press, drag and wheel turned into arrow presses.
#include "pointer_keys.h"

#include <algorithm>
#include <cmath>

#include "charts.h"
#include "gauges.h"
#include "input_step.h"

// No input's universe has this many whole values; a bound for wild universes.
constexpr int kMaxSteps = 100000;

static bool InRect(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

// With the chart at (319, 0) this covers columns 351..607 and rows 25..130, both ends included; a
// press elsewhere in the panel starts no drag.
static bool InPlotArea(const PointerInput &input, int x, int y)
{
    return InRect(x, y, input.chart_x + kPlotLeft, input.chart_y + kAxisTop,
                  input.chart_x + kPlotRight, input.chart_y + kPlotBase);
}

static bool OverChartOrGauge(const PointerInput &input, int x, int y)
{
    return InRect(x, y, input.chart_x, input.chart_y, input.chart_x + kPanelRight,
                  input.chart_y + kPanelBottom) ||
           InRect(x, y, input.gauge_x, input.gauge_y, input.gauge_x + kGaugeRight,
                  input.gauge_y + kGaugeBottom);
}

// Tries the whole values in turn and sends each through ValueCursorColumn, so the cursor's own
// rounding decides. With a universe of 0..100, values 50 and 51 land on columns 160 and 162;
// column 161 is one away from both and gives 50. A universe without a whole value gives X[0].
float ValueNearestColumn(int panel_column, const float *X)
{
    double first = std::ceil(double(X[0]));
    double last = std::floor(double(X[4]));
    float best = X[0];
    long best_distance = -1;
    int count = 0;
    for (double v = first; v <= last && count < kMaxSteps; v += 1.0, count++) {
        float value = float(v);
        long distance = std::labs(long(ValueCursorColumn(value, X)) - panel_column);
        // Values rise through the loop, so only a strictly nearer one replaces the best.
        if (best_distance < 0 || distance < best_distance) {
            best = value;
            best_distance = distance;
        }
    }
    return best;
}

// Replays StepInput on a copy of the value. From 72.5 toward 75, well inside the universe, it
// accepts 73.5 and 74.5, then stops because 75.5 is no nearer than 74.5: 2 steps.
int StepsToward(float value, float target, const float *X, int direction)
{
    int steps = 0;
    while (steps < kMaxSteps) {
        float next = StepInput(value, X, direction);
        // A value already at the end of the universe comes back unchanged, which ends the loop
        // here; the negated test ends it for NaN too.
        if (!(std::fabs(double(next) - double(target)) < std::fabs(double(value) - double(target))))
            break;
        value = next;
        steps++;
    }
    return steps;
}

static ArrowPresses MoveToColumn(const PointerInput &input, int x)
{
    // A drag may leave the picture by any distance, so the panel column is found in 64 bits.
    long long offset = (long long)x - input.chart_x;
    int column = int(std::clamp<long long>(offset, kPlotLeft, kPlotRight));
    float target = ValueNearestColumn(column, input.X);
    // Steps are counted from the current value, so the presses of an earlier event must be applied
    // before the next event is turned into keys.
    float value = *input.value;
    if (target > value)
        return {input.raise_key, StepsToward(value, target, input.X, +1)};
    return {input.lower_key, StepsToward(value, target, input.X, -1)};
}

static ArrowPresses TurnWheel(const PointerEvent &event, const PointerInput *inputs,
                              int input_count)
{
    if (event.wheel == 0)
        return {0, 0};
    for (int i = 0; i < input_count; i++) {
        const PointerInput &input = inputs[i];
        if (!OverChartOrGauge(input, event.x, event.y))
            continue;
        // Any backend's event is cut to the bound, so a wild count cannot stall the program.
        int notches = std::clamp(event.wheel, -kMaxWheelNotches, kMaxWheelNotches);
        // After the clamp this negation cannot overflow; the direction is still read from
        // event.wheel below.
        if (notches < 0)
            notches = -notches;
        return {event.wheel > 0 ? input.raise_key : input.lower_key, notches};
    }
    return {0, 0};
}

static ArrowPresses PressLeft(const PointerEvent &event, const PointerInput *inputs,
                              int input_count, PointerDrag *drag)
{
    // A press outside the plot areas leaves no drag, so moving on into a chart changes nothing.
    drag->input = nullptr;
    for (int i = 0; i < input_count; i++) {
        if (InPlotArea(inputs[i], event.x, event.y)) {
            // The drag keeps a pointer into the caller's array, which must outlive it.
            drag->input = &inputs[i];
            return MoveToColumn(inputs[i], event.x);
        }
    }
    return {0, 0};
}

ArrowPresses ArrowPressesForPointer(const PointerEvent &event, const PointerInput *inputs,
                                    int input_count, PointerDrag *drag)
{
    // Press and release are compared with the button's number, but motion is tested as a mask,
    // where the left button is bit kPointerLeft - 1.
    constexpr int kLeftHeld = 1 << (kPointerLeft - 1);
    switch (event.action) {
    case kPointerPress:
        if (event.buttons == kPointerLeft)
            return PressLeft(event, inputs, input_count, drag);
        return {0, 0};
    case kPointerRelease:
        if (event.buttons == kPointerLeft)
            drag->input = nullptr;
        return {0, 0};
    case kPointerMotion:
        if ((event.buttons & kLeftHeld) == 0)
            drag->input = nullptr;
        if (drag->input == nullptr)
            return {0, 0};
        return MoveToColumn(*drag->input, event.x);
    case kPointerWheel:
        return TurnWheel(event, inputs, input_count);
    default:
        return {0, 0};
    }
}
