// One arrow-key step of an input, shared by the keys and the pointer that stands in for them.
#ifndef DISPLAY_INPUT_STEP_H
#define DISPLAY_INPUT_STEP_H

// The value one unit up (direction > 0) or down, held within the universe X[0]..X[4].
inline float StepInput(float value, const float *X, int direction)
{
    if (direction > 0) {
        if (value < X[4])
            value = value + 1;
        if (value > X[4])
            value = X[4];
    } else {
        if (value > X[0])
            value = value - 1;
        if (value < X[0])
            value = X[0];
    }
    return value;
}

#endif
