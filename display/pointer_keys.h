// The pointer as a second keyboard: a press or drag in an input's chart and the wheel over
// its chart or gauge become the arrow keys that move that input.
#ifndef DISPLAY_POINTER_KEYS_H
#define DISPLAY_POINTER_KEYS_H

#include "graphics.h"

// One input that the pointer moves: its chart panel and gauge (screen positions), its
// universe and value, and the arrow keys that raise and lower it.
struct PointerInput {
    int chart_x, chart_y;
    int gauge_x, gauge_y;
    const float *X;
    const float *value;
    int raise_key, lower_key;
};

// An arrow key pressed count times (count 0: nothing to do).
struct ArrowPresses {
    int key;
    int count;
};

// The input whose chart a left-button drag started in; null while no drag goes on.
struct PointerDrag {
    const PointerInput *input;
};

// The whole value of the universe X whose cursor column (ValueCursorColumn) is nearest to
// the panel column; of two equally near, the lower one.
float ValueNearestColumn(int panel_column, const float *X);

// How many arrow-key steps in direction (+1 or -1) bring value nearest to target: each
// step is taken only while it gets strictly nearer, so a whole value reaches it exactly.
int StepsToward(float value, float target, const float *X, int direction);

// The arrow presses that stand for the pointer event, given the inputs it can move:
// - a left press in an input's plot area starts a drag there and moves the input to the
//   value nearest the pointer's column; motion with the left button held moves it on, the
//   column clamped to the plot area; a left release (or motion without it) ends the drag;
// - each wheel notch over an input's chart or gauge is one raise (wheel up) or lower key;
// - anything else gives no key. Where two panels share a line, the first input wins.
ArrowPresses ArrowPressesForPointer(const PointerEvent &event, const PointerInput *inputs,
                                    int input_count, PointerDrag *drag);

#endif
