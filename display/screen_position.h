// Screen positions of the chart and gauge routines: a panel's far corner is its position
// plus its size, summed in 64 bits and held within int, so that any position is safe.
#ifndef DISPLAY_SCREEN_POSITION_H
#define DISPLAY_SCREEN_POSITION_H

#include <climits>

// position + offset, or the int limit it would pass; a corner held at the limit lies off
// the screen as the exact one would, so the drawing is the same.
inline int OffsetPosition(int position, int offset)
{
    long long sum = (long long)position + offset;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return int(sum);
}

#endif
