// Integer division that rounds towards minus infinity, for positions left of or above an
// origin.
#ifndef GRAPHICS_FLOOR_DIVIDE_H
#define GRAPHICS_FLOOR_DIVIDE_H

// The largest integer not above a / b, for b > 0.
inline long long FloorDivide(long long a, long long b)
{
    long long quotient = a / b;
    return (a % b != 0 && a < 0) ? quotient - 1 : quotient;
}

#endif
