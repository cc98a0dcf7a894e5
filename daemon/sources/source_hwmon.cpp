// The hwmon sensor source: <input>_input of a device found by name, in milli-degrees Celsius or
// milli-percent.
#include "hwmon_find.h"
#include "sensor_source.h"
#include "sysfs_io.h"

// Looks the device up once, when the source is opened, and leaves the finished path in the struct,
// so that each cycle's read goes straight to that path through the kept descriptor without another
// search.
static bool ReadHwmonInput(const SensorSource &source, double *raw, char *why)
{
    return ReadKeptNumber(source.path.c_str(), &source.file, raw, why);
}

bool OpenHwmonSource(const std::string &root, const SensorConfig &config, Quantity quantity,
                     SensorSource *source, std::string *error)
{
    HwmonDevice device;
    if (!FindHwmonDevice(root, config.hwmon, config.device, &device, error))
        return false;
    source->kind = SourceKind::kHwmon;
    source->path = device.dir + "/" + config.input + "_input";
    source->description = config.hwmon + " " + device.entry +
                          (device.link.empty() ? "" : " (" + device.link + ")") + " " +
                          config.input + "_input";
    // The reading is passed on unscaled, so only this unit tells that 23500 stands for 23.5
    // degrees or percent.
    source->unit = quantity == Quantity::kTemperature ? Unit::kMilliCelsius : Unit::kMilliPercent;
    source->read = ReadHwmonInput;
    return true;
}
