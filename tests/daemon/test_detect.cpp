// The choice of --detect over plain listings, and the configuration it prints read back by the
// loader.
#include <gtest/gtest.h>

#include "config.h"
#include "detect_choice.h"
#include "detect_config.h"

namespace
{

// Feeds hand-built device listings to ChooseDevices and checks which sensor and fan it takes, then
// turns a choice into configuration text and loads it again. The small builders make inputs, pwm
// outputs and devices in memory, so no hwmon tree is read. The first suite renders the chosen
// indices as short strings and compares them with the expected ones. The second passes the same
// kind of listing through ChooseDevices, DetectedConfigText and ParseConfig in that order, and
// compares the loaded fields with the devices it began with.
ListedInput Reads(const char *attribute, double raw)
{
    ListedInput input;
    input.attribute = attribute;
    input.read = true;
    input.raw = raw;
    return input;
}

// An input that is listed but gave no value: it carries a reason instead, and read and raw keep
// the defaults of ListedInput.
ListedInput Unreadable(const char *attribute)
{
    ListedInput input;
    input.attribute = attribute;
    input.why = "a FIFO, not a regular file";
    return input;
}

// A pwm output that reads, with tach "" for none, "bad" for one that does not read.
ListedPwm Pwm(const char *attribute, const char *tach, bool reads = true)
{
    ListedPwm pwm;
    pwm.attribute = attribute;
    pwm.read = reads;
    // An output that does not read gets -1 for both mode and pwm, but its tach is still filled in
    // below. A case can therefore pair an unreadable pwm with a working tach and show that the
    // tach does not rescue it.
    pwm.mode = reads ? 2 : -1;
    pwm.pwm = reads ? 128 : -1;
    // This flag alone tells that there is no tach: for "" the next line still fills tach with an
    // input of empty name that reads 1200. With "bad" the flag is true and the tach is fan9,
    // present but unreadable.
    pwm.has_tach = *tach != '\0';
    pwm.tach = std::string(tach) == "bad" ? Unreadable("fan9") : Reads(tach, 1200);
    return pwm;
}

// Humidities and pwms default to empty, so a plain temperature chip needs only three arguments.
ListedDevice Device(const char *name, const char *link, std::vector<ListedInput> temperatures,
                    std::vector<ListedInput> humidities = {}, std::vector<ListedPwm> pwms = {})
{
    ListedDevice device;
    // Each built device has the same entry, so only name and link can tell two of them apart. The
    // printed configuration is later searched for this very string.
    device.entry = "hwmon0";
    device.name = name;
    device.named = true;
    device.link = link;
    device.temperatures = std::move(temperatures);
    device.humidities = std::move(humidities);
    device.pwms = std::move(pwms);
    return device;
}

// Takes its device by value, so passing a shared constant such as kRoom leaves that constant
// unchanged for the other cases.
ListedDevice Unnamed(ListedDevice device)
{
    device.named = false;
    device.name.clear();
    return device;
}

// Raw temperatures and humidities are in thousandths: 45000 is 45 °C here and 45 % in kRoom. The
// CPU and the drive have no humidity input, which sets them apart from the room's sensor.
const ListedDevice kCpu = Device("coretemp", "coretemp.0", {Reads("temp1", 45000)});
const ListedDevice kDrive = Device("nvme", "nvme0", {Reads("temp1", 38850)});
const ListedDevice kRoom =
    Device("sht3x", "1-0044", {Reads("temp1", 22220)}, {Reads("humidity1", 45000)});
// The pwm without a tach comes first on purpose: taking simply the first output would give pwm1,
// while the cases expect pwm2.
const ListedDevice kBoard = Device("nct6775", "nct6775.656", {Reads("temp1", 30000)}, {},
                                   {Pwm("pwm1", ""), Pwm("pwm2", "fan2")});

// A case: the listing, and the choice as "name/link temperature humidity" and "name/link pwm",
// "none" where nothing fits.
struct ChoiceCase {
    // Also the suffix of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char *name;
    std::vector<ListedDevice> devices;
    const char *sensor;
    const char *fan;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChoiceCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const ChoiceCase &c, std::ostream *out)
{
    *out << c.name;
}

// The choice holds indices: sensor into the listing, temperature and humidity into that device's
// own lists. For kCpu, kDrive, kRoom, kBoard the expected text means sensor 2 with both inner
// indices 0, giving "sht3x/1-0044 temp1 humidity1".
std::string SensorOf(const std::vector<ListedDevice> &devices, const DetectChoice &choice)
{
    // A negative index stands for no choice and must be caught before the cast to std::size_t,
    // which would turn it into a huge index.
    if (choice.sensor < 0)
        return "none";
    const ListedDevice &d = devices[std::size_t(choice.sensor)];
    return d.name + "/" + d.link + " " + d.temperatures[std::size_t(choice.temperature)].attribute +
           " " + d.humidities[std::size_t(choice.humidity)].attribute;
}

// Works as SensorOf does, with pwm as an index into the device's outputs: fan 3 and pwm 1 in the
// first case give "nct6775/nct6775.656 pwm2".
std::string FanOf(const std::vector<ListedDevice> &devices, const DetectChoice &choice)
{
    if (choice.fan < 0)
        return "none";
    const ListedDevice &d = devices[std::size_t(choice.fan)];
    return d.name + "/" + d.link + " " + d.pwms[std::size_t(choice.pwm)].attribute;
}

class Choice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(Choice, TakesTheRoomSensorAndTheFanOverTheDecoys)
{
    const ChoiceCase &c = GetParam();
    DetectChoice choice = ChooseDevices(c.devices);
    EXPECT_EQ(SensorOf(c.devices, choice), c.sensor);
    EXPECT_EQ(FanOf(c.devices, choice), c.fan);
}

// The order within a listing matters: decoys stand before the device that should win, so taking
// the first entry fails. Where two devices fit equally, as with the two sht3x on different buses,
// the earlier one is expected.
INSTANTIATE_TEST_SUITE_P(
    Listings, Choice,
    ::testing::Values(
        ChoiceCase{"CpuAndDriveBeforeTheRoom",
                   {kCpu, kDrive, kRoom, kBoard},
                   "sht3x/1-0044 temp1 humidity1",
                   "nct6775/nct6775.656 pwm2"},
        ChoiceCase{"OnlyCpuAndDrive", {kCpu, kDrive}, "none", "none"},
        ChoiceCase{
            "HumidityThatDoesNotRead",
            {Device("si7020", "1-0040", {Reads("temp1", 21000)}, {Unreadable("humidity1")}), kRoom},
            "sht3x/1-0044 temp1 humidity1",
            "none"},
        ChoiceCase{
            "TemperatureThatDoesNotRead",
            {Device("htu21", "1-0041", {Unreadable("temp1")}, {Reads("humidity1", 50000)}), kRoom},
            "sht3x/1-0044 temp1 humidity1",
            "none"},
        // 130 °C and 106 % lie outside what the daemon accepts from a sensor.
        ChoiceCase{"ReadingsOutsideTheDaemonsRange",
                   {Device("hot", "1-0045", {Reads("temp1", 130000)}, {Reads("humidity1", 50000)}),
                    Device("wet", "1-0046", {Reads("temp1", 20000)}, {Reads("humidity1", 106000)}),
                    kRoom},
                   "sht3x/1-0044 temp1 humidity1",
                   "none"},
        ChoiceCase{"FirstInputThatReads",
                   {Device("bme280", "1-0076", {Unreadable("temp1"), Reads("temp2", 21000)},
                           {Reads("humidity1", 40000), Reads("humidity2", 41000)})},
                   "bme280/1-0076 temp2 humidity1",
                   "none"},
        ChoiceCase{
            "DeviceWithoutAName", {Unnamed(kRoom), kBoard}, "none", "nct6775/nct6775.656 pwm2"},
        // Two devices that name and device link do not tell apart: the configuration cannot
        // name either.
        ChoiceCase{"TwinsThatCannotBeToldApart", {kRoom, kRoom}, "none", "none"},
        ChoiceCase{"TwoOfOneNameOnOtherBuses",
                   {Device("sht3x", "0-0044", {Reads("temp1", 19000)}, {Reads("humidity1", 60000)}),
                    kRoom},
                   "sht3x/0-0044 temp1 humidity1",
                   "none"},
        ChoiceCase{"NameThatTheConfigurationCannotHold",
                   {Device("sht\"3x", "1-0044", {Reads("temp1", 19000)}, {Reads("humidity1", 1)}),
                    Device("sht 3x", "1-0045", {Reads("temp1", 19000)}, {Reads("humidity1", 1)}),
                    Device("sht3x", "../1-0046", {Reads("temp1", 1)}, {Reads("humidity1", 1)}),
                    kRoom},
                   "sht3x/1-0044 temp1 humidity1",
                   "none"},
        ChoiceCase{"PwmWithATachBeforeOneWithout",
                   {Device("pwmfan", "fan", {}, {}, {Pwm("pwm1", "")}), kBoard},
                   "none",
                   "nct6775/nct6775.656 pwm2"},
        ChoiceCase{"TachThatDoesNotReadCountsAsNone",
                   {Device("it87", "it87.2608", {}, {}, {Pwm("pwm1", "bad"), Pwm("pwm2", "fan2")})},
                   "none",
                   "it87/it87.2608 pwm2"},
        ChoiceCase{"OnlyPwmsWithoutATach",
                   {Device("pwmfan", "fan", {}, {}, {Pwm("pwm1", "bad"), Pwm("pwm2", "")})},
                   "none",
                   "pwmfan/fan pwm1"},
        ChoiceCase{"PwmThatDoesNotReadNeverChosen",
                   {Device("it87", "it87.2608", {}, {}, {Pwm("pwm1", "fan1", false)}),
                    Device("pwmfan", "fan", {}, {}, {Pwm("pwm1", "")})},
                   "none",
                   "pwmfan/fan pwm1"},
        ChoiceCase{"NothingAtAll", {}, "none", "none"}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

// The printed configuration, read back: its devices, and the keys a fan needs.
struct TextCase {
    const char *name;
    std::string root;
    // The test reads element 0 of the sensor's temperatures and humidities and of the fan's pwms,
    // so each case must supply at least one of each.
    ListedDevice sensor, fan;
    // Must agree with the fan's first pwm: true when it has a tach that reads, false when the
    // printed configuration should hold a map instead.
    bool tach;
};

void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

class PrintedConfiguration : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(PrintedConfiguration, LoadsAndNamesTheChosenDevices)
{
    const TextCase &c = GetParam();
    std::vector<ListedDevice> devices = {c.sensor, c.fan};
    DetectChoice choice = ChooseDevices(devices);
    // The listing is built as sensor, then fan, so these are the only right indices. The test
    // stops here otherwise, since everything below compares against those two devices.
    ASSERT_EQ(choice.sensor, 0);
    ASSERT_EQ(choice.fan, 1);
    std::string text = DetectedConfigText(c.root, devices, choice);
    Config config;
    std::string error;
    // Stops on a refused text, because the fields of a configuration that failed to load would say
    // nothing.
    ASSERT_TRUE(ParseConfig(text, "detected.toml", &config, &error)) << error << "\n" << text;
    // Compares against the unescaped root, so quotes, backslashes and control characters must
    // survive both the printing and the loading.
    EXPECT_EQ(config.hwmon_root, c.root);
    EXPECT_EQ(config.temperature.kind, SourceKind::kHwmon);
    EXPECT_EQ(config.temperature.hwmon, c.sensor.name);
    EXPECT_EQ(config.temperature.device, c.sensor.link);
    EXPECT_EQ(config.temperature.input, c.sensor.temperatures[0].attribute);
    EXPECT_EQ(config.humidity.hwmon, c.sensor.name);
    EXPECT_EQ(config.humidity.device, c.sensor.link);
    EXPECT_EQ(config.humidity.input, c.sensor.humidities[0].attribute);
    EXPECT_EQ(config.fan.hwmon, c.fan.name);
    EXPECT_EQ(config.fan.device, c.fan.link);
    EXPECT_EQ(config.fan.pwm, c.fan.pwms[0].attribute);
    EXPECT_EQ(config.fan.tach, c.tach ? c.fan.pwms[0].tach.attribute : "");
    // Without a tach the fan needs a map, which the loader would otherwise refuse.
    EXPECT_EQ(config.fan.map.count > 0, !c.tach);
    // The message after << is evaluated only when the expectation fails, so warnings[0] is not
    // touched while the list is empty.
    EXPECT_TRUE(config.warnings.empty()) << config.warnings[0];
    EXPECT_NE(text.find("CHECK"), std::string::npos) << text;
    EXPECT_EQ(text.find("hwmon0"), std::string::npos) << "never names a device by number";
}

// The cases vary root, link and tach. With empty links the loaded device fields must be empty too,
// and the names alone identify the devices.
INSTANTIATE_TEST_SUITE_P(
    Choices, PrintedConfiguration,
    ::testing::Values(
        TextCase{"DefaultRootAndATach", "/sys/class/hwmon", kRoom,
                 Device("nct6775", "nct6775.656", {}, {}, {Pwm("pwm2", "fan2")}), true},
        TextCase{"NoTachNeedsAMap", "/sys/class/hwmon", kRoom,
                 Device("pwmfan", "pwm-fan", {}, {}, {Pwm("pwm1", "")}), false},
        TextCase{"DevicesWithoutALink", "/srv/sys/class/hwmon",
                 Device("acpitz", "", {Reads("temp3", 20000)}, {Reads("humidity2", 50000)}),
                 Device("pwmfan", "", {}, {}, {Pwm("pwm4", "fan4")}), true},
        // A folder's name may hold anything but NUL; the configuration holds it escaped.
        TextCase{"RootWithQuotesAndControlCharacters", "/tmp/a \"b\" \\c\n\td\x7f", kRoom,
                 Device("pwmfan", "pwm-fan", {}, {}, {Pwm("pwm1", "fan1")}), true}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

} // namespace
