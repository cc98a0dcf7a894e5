// The file sensor source: any file that holds one number, such as one another program writes.
#include "sensor_source.h"
#include "sysfs_io.h"

static bool ReadFileNumber(const SensorSource &source, double *raw, char *why)
{
    return ReadKeptNumber(source.path.c_str(), &source.file, raw, why);
}

bool OpenFileSource(const SensorConfig &config, Quantity quantity, SensorSource *source,
                    std::string *)
{
    source->kind = SourceKind::kFile;
    source->path = config.file;
    source->description = "file " + config.file;
    source->unit = quantity == Quantity::kTemperature ? config.file_unit : Unit::kPercent;
    source->read = ReadFileNumber;
    return true;
}
