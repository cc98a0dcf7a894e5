// Fuzz target: the MQTT payload parser on any bytes, under any of its rules (a plain number,
// a key, a dotted path; Celsius, Fahrenheit, percent). It may read nothing beyond the
// payload, and a value it accepts is finite and inside the quantity's physical range.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mqtt_payload.h"

namespace
{

[[noreturn]] void Fail(const char *what, float value)
{
    std::fprintf(stderr, "payload parser rule broken: %s (%g)\n", what, double(value));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const char *const kKeys[] = {
        nullptr, "temperature", "humidity", "SI7021.Temperature", "a.b.c", "t"};
    static const PayloadUnit kUnits[] = {PayloadUnit::kCelsius, PayloadUnit::kFahrenheit,
                                         PayloadUnit::kPercent};
    if (size == 0)
        return 0;
    std::uint8_t selector = data[0];
    PayloadRule rule{kKeys[(selector & 0x0f) % 6], kUnits[(selector >> 4) % 3]};
    // A copy of exactly the payload's size, so that AddressSanitizer sees any read past it.
    std::vector<char> payload(data + 1, data + size);
    float value = -12345.0f;
    PayloadVerdict verdict = ParsePayload(payload.data(), payload.size(), rule, &value);
    if (verdict != PayloadVerdict::kGood) {
        if (value != -12345.0f)
            Fail("a refused payload wrote the value", value);
        if (std::strlen(PayloadVerdictName(verdict)) == 0)
            Fail("a verdict without a name", value);
        return 0;
    }
    if (!std::isfinite(value))
        Fail("an accepted value is not finite", value);
    bool humidity = rule.unit == PayloadUnit::kPercent;
    // -40..125 degrees C is -40..257 degrees F; humidity 0..105 %.
    double low = humidity ? 0 : -40, high = humidity ? 105 : 257;
    if (value < low - 1e-3 || value > high + 1e-3)
        Fail("an accepted value is outside the physical range", value);
    return 0;
}
