// A simulated hwmon fan for the daemon's tests: every 10 ms it reads pwmN and pwmN_enable of a
// fake hwmon directory, moves its speed by the fan model over the time that really passed (so
// that on a busy machine the fan keeps a real fan's pace) and writes fanN_input. A file named
// sim_seized in the directory holds the fan still; --log appends every new pwm it sees.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "fan_model.h"

namespace
{

bool ReadInt(const std::string &path, int *value)
{
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    bool ok = std::fscanf(file, "%d", value) == 1;
    std::fclose(file);
    return ok;
}

// Written beside the file and renamed into place, so that a reader never sees half a number.
void WriteInt(const std::string &path, int value)
{
    std::string temporary = path + ".sim";
    FILE *file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return;
    std::fprintf(file, "%d\n", value);
    std::fclose(file);
    std::rename(temporary.c_str(), path.c_str());
}

bool Exists(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "r");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: fan_sim DIR PWM TACH [--start N] [--stop N] [--max RPM] "
                             "[--inertia S] [--log FILE]\n");
        return 2;
    }
    std::string dir = argv[1], pwm_path = dir + "/" + argv[2];
    std::string enable_path = pwm_path + "_enable", tach_path = dir + "/" + argv[3] + "_input";
    std::string log_path;
    FanModel fan;
    for (int i = 4; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--start"))
            fan.start_pwm = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--stop"))
            fan.stop_pwm = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--max"))
            fan.max_rpm = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--inertia"))
            fan.inertia = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--log"))
            log_path = argv[i + 1];
    }
    const double step = 0.01;
    int pwm = 0, logged = -1;
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        int enable = 1;
        ReadInt(enable_path, &enable);
        ReadInt(pwm_path, &pwm);
        // Mode 0 is full speed in the hwmon ABI; manual and automatic modes follow pwmN here.
        int driven = enable == 0 ? 255 : pwm;
        if (!log_path.empty() && driven != logged) {
            if (FILE *log = std::fopen(log_path.c_str(), "a")) {
                std::fprintf(log, "%d\n", driven);
                std::fclose(log);
            }
            logged = driven;
        }
        fan.seized = Exists(dir + "/sim_seized");
        auto now = std::chrono::steady_clock::now();
        StepFan(&fan, driven, std::chrono::duration<double>(now - last).count());
        last = now;
        WriteInt(tach_path, TachRpm(fan));
        std::this_thread::sleep_for(std::chrono::duration<double>(step));
    }
}
