// An independent model of the fan-speed controller for tests: the same rules and sets,
// written directly from their definitions with 80-bit intermediates, so it checks the
// engine's arithmetic rather than repeating it.
#ifndef TESTS_REFERENCE_CONTROLLER_H
#define TESTS_REFERENCE_CONTROLLER_H

#include <cmath>

namespace reference
{

using Wide = long double;

// Shoulder/triangle/shoulder grades of a universe starting at `low` with breakpoint
// spacing `width`; values outside the universe take the grade of its nearest end.
struct Grades {
    float low, mid, high;
};

inline float Interpolate(float from, float to, float lo, float hi, float x)
{
    return float(Wide(from) +
                 ((Wide(to) - Wide(from)) / (Wide(hi) - Wide(lo))) * (Wide(x) - Wide(lo)));
}

inline Grades Fuzzify(float x, float first, float width)
{
    const float b1 = first + width, b2 = first + 2 * width, b3 = first + 3 * width;
    const float last = first + 4 * width;
    if (!(x <= last))
        return {0, 0, 1};
    if (x <= b1)
        return {1, 0, 0};
    if (x <= b2)
        return {Interpolate(1, 0, b1, b2, x), Interpolate(0, 1, b1, b2, x), 0};
    if (x <= b3)
        return {0, Interpolate(1, 0, b2, b3, x), Interpolate(0, 1, b2, b3, x)};
    return {0, 0, 1};
}

inline float Max(float a, Wide b)
{
    return b > Wide(a) ? float(b) : a;
}

// Crisp fan speed for a temperature and a humidity.
inline float FanSpeed(float temperature, float humidity)
{
    const Grades t = Fuzzify(temperature, 40, 20);
    const Grades h = Fuzzify(humidity, 20, 20);
    float low = 0, med = 0, high = 0;
    high = Max(high, h.high);
    med = Max(med, Wide(t.low) * h.low);
    high = Max(high, Wide(t.low) * h.mid);
    low = Max(low, Wide(t.mid) * h.low);
    med = Max(med, Wide(t.mid) * h.mid);
    med = Max(med, Wide(t.high) * h.low);
    high = Max(high, Wide(t.high) * h.mid);

    // The aggregated set at the fan-speed breakpoints 250, 500, ..., 1250.
    const float grades[5] = {low, low, med, high, high};
    float weighted = 0, total = 0;
    for (int i = 0; i < 4; i++) {
        const Wide midpoint = (Wide(250 + 250 * i) + Wide(500 + 250 * i)) / 2;
        const Wide mean = (Wide(grades[i]) + Wide(grades[i + 1])) / 2;
        weighted = float(midpoint * mean + weighted);
        total = float(mean + total);
    }
    return float(Wide(weighted) / Wide(total));
}

} // namespace reference

#endif
