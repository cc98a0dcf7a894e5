// Unit conversion and range checks of sensor readings.
#include "units.h"

#include <cmath>

// Does no range check; ParsePayload calls InPhysicalRange first. 22200 m°C gives 22.2 * 9 / 5 + 32
// = 71.96 F.
float EngineValue(double raw, Unit unit)
{
    switch (unit) {
    case Unit::kMilliCelsius:
        return float(raw / 1000 * 9 / 5 + 32);
    case Unit::kCelsius:
        return float(raw * 9 / 5 + 32);
    case Unit::kFahrenheit:
        return float(raw);
    case Unit::kMilliPercent:
        return float(raw / 1000);
    case Unit::kPercent:
        return float(raw);
    }
    return float(raw);
}

bool InPhysicalRange(double raw, Unit unit)
{
    // NaN and infinities are refused whatever the unit.
    if (!std::isfinite(raw))
        return false;
    switch (unit) {
    case Unit::kMilliCelsius:
        raw /= 1000;
        break;
    case Unit::kCelsius:
        break;
    case Unit::kFahrenheit:
        // Temperatures are compared in Celsius, limits included: -40 F gives -72 * 5 / 9 = -40 and
        // passes, as does 257 F, which is 125 C.
        raw = (raw - 32) * 5 / 9;
        break;
    case Unit::kMilliPercent:
        return raw / 1000 >= kLowestPercent && raw / 1000 <= kHighestPercent;
    case Unit::kPercent:
        return raw >= kLowestPercent && raw <= kHighestPercent;
    }
    return raw >= kLowestCelsius && raw <= kHighestCelsius;
}
