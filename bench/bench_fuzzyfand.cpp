// Microseconds per fuzzyfand cycle: read both sensors, run the controller, read the tach, check
// the fan's mode and write its pwm, on a fake hwmon tree in a temporary folder. The benchmark
// is the driver: GetInputs and SetOutput are the daemon's own steps without the wait.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "config.h"
#include "daemon.h"
#include "fuzzy_engine.h"

namespace
{

Daemon daemon_state;
double now = 0;

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

// hwmon0 (an sht3x) and hwmon1 (an nct6775 with pwm2 and fan2) as links into a devices tree.
std::string MakeTree()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-fuzzyfand-XXXXXX";
    std::string root = mkdtemp(pattern.data());
    for (const char *dir : {"/class", "/class/hwmon", "/devices", "/devices/s", "/devices/s/hwmon",
                            "/devices/s/hwmon/hwmon0", "/devices/f", "/devices/f/hwmon",
                            "/devices/f/hwmon/hwmon1", "/state"})
        mkdir((root + dir).c_str(), 0755);
    std::string sensor = root + "/devices/s/hwmon/hwmon0", fan = root + "/devices/f/hwmon/hwmon1";
    WriteText(sensor + "/name", "sht3x\n");
    WriteText(sensor + "/temp1_input", "22222\n");
    WriteText(sensor + "/humidity1_input", "45000\n");
    WriteText(fan + "/name", "nct6775\n");
    WriteText(fan + "/pwm2", "77\n");
    WriteText(fan + "/pwm2_enable", "5\n");
    WriteText(fan + "/fan2_input", "610\n");
    symlink(sensor.c_str(), (root + "/class/hwmon/hwmon0").c_str());
    symlink(fan.c_str(), (root + "/class/hwmon/hwmon1").c_str());
    return root;
}

void BM_DaemonCycle(benchmark::State &state)
{
    std::string root = MakeTree();
    std::string text = "period = 2.0\nhwmon_root = \"" + root + "/class/hwmon\"\nstate_dir = \"" +
                       root + "/state\"\ncalibration_dir = \"" + root +
                       "/state\"\n"
                       "[temperature]\nhwmon = \"sht3x\"\ninput = \"temp1\"\n"
                       "[humidity]\nhwmon = \"sht3x\"\ninput = \"humidity1\"\n"
                       "[fan]\nhwmon = \"nct6775\"\npwm = \"pwm2\"\ntach = \"fan2\"\n"
                       "map = [[0, 0], [40, 0], [255, 1500]]\n";
    Config config;
    std::string error;
    if (!ParseConfig(text, "bench.toml", &config, &error) ||
        !OpenDaemon(config, true, false, &daemon_state, &error) ||
        !TakeFan(&daemon_state, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        RunControlCycle();
    benchmark::DoNotOptimize(daemon_state.state.pwm);
    if (daemon_state.state.fault != Fault::kNone || daemon_state.state.pwm < 0)
        state.SkipWithError("the cycle did not drive the fan");
    ReleaseFan(&daemon_state);
    std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_DaemonCycle)->Unit(benchmark::kMicrosecond);

} // namespace

void InitController(void) {}

void GetInputs(float *Uo, float *Vo)
{
    now += 2;
    ReadInputs(&daemon_state, now, Uo, Vo);
}

void SetOutput(float Yo)
{
    ApplyOutput(&daemon_state, Yo);
}

BENCHMARK_MAIN();
