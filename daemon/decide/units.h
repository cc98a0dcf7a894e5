// A sensor's raw number turned into the engine's units (degrees Fahrenheit, percent), and the
// physical range outside which a reading counts as a sensor fault.
#ifndef FUZZYFAND_UNITS_H
#define FUZZYFAND_UNITS_H

// The unit of the number a source holds.
enum class Unit { kMilliCelsius, kCelsius, kFahrenheit, kMilliPercent, kPercent };

// Temperatures below -40 C or above 125 C, and humidities outside 0..105 %, are faults.
constexpr double kLowestCelsius = -40;
constexpr double kHighestCelsius = 125;
constexpr double kLowestPercent = 0;
constexpr double kHighestPercent = 105;

// The engine's input for a raw reading: F = mC / 1000 * 9/5 + 32 (and C * 9/5 + 32) computed in
// double and rounded to float once; F and percent pass unchanged; m% is divided by 1000.
float EngineValue(double raw, Unit unit);

// Whether a raw reading lies in the physical range of its quantity.
bool InPhysicalRange(double raw, Unit unit);

#endif
