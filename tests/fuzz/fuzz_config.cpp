// Fuzz target: the daemon's configuration loader on any bytes. toml++ and the checks after it
// may refuse a text only with a message that names the file and a line, and a text they
// accept holds every rule of the keys: pwm limits in order within 0..255, a period of 0.1 to
// 3600 s, a source for each sensor.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config.h"

namespace
{

[[noreturn]] void Fail(const char *what, const std::string &detail)
{
    std::fprintf(stderr, "configuration loader rule broken: %s (%s)\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    Config config;
    std::string error;
    if (!ParseConfig(text, "fuzz.toml", &config, &error)) {
        int line = 0;
        if (std::sscanf(error.c_str(), "fuzz.toml:%d: ", &line) != 1 || line < 1)
            Fail("a refusal without the file and a line", error);
        return 0;
    }
    const FanLimits &limits = config.fan.limits;
    if (limits.min_pwm < 0 || limits.min_pwm > limits.start_pwm ||
        limits.start_pwm > limits.max_pwm || limits.max_pwm > 255)
        Fail("accepted pwm limits out of order", std::to_string(limits.min_pwm) + " " +
                                                     std::to_string(limits.start_pwm) + " " +
                                                     std::to_string(limits.max_pwm));
    if (!(config.period >= 0.1 && config.period <= 3600))
        Fail("an accepted period outside 0.1..3600 s", std::to_string(config.period));
    if (config.temperature.kind == SourceKind::kNone || config.humidity.kind == SourceKind::kNone)
        Fail("an accepted sensor without a source", config.temperature.file);
    return 0;
}
