// Rooms of the house: the names fuzzyfand --instance takes, and the defaults that keep each
// room's configuration, fan settings, calibration tables and MQTT device apart.
#include <gtest/gtest.h>

#include <string>

#include "config.h"
#include "instance.h"

namespace
{

// Sensors and a fan on MQTT with a broker but no device_id, so that the room must name it.
const char kRoom[] =
    "[temperature]\nmqtt_topic = \"zigbee2mqtt/room\"\njson_key = \"temperature\"\n"
    "[humidity]\nmqtt_topic = \"zigbee2mqtt/room\"\njson_key = \"humidity\"\n"
    "[fan]\nmqtt_percentage_topic = \"plug/fan\"\nrpm_at_0 = 0\nrpm_at_100 = 1250\n"
    "[mqtt]\nhost = \"127.0.0.1\"\n";

} // namespace

// The cases accept ASCII letters, digits, hyphen and underscore, from 1 to 64 characters; the
// names of 64 and 65 letters pin the upper limit from both sides. The name becomes part of paths
// such as /run/fuzzyfan-bathroom, so a slash or a dot is refused wherever it stands, not just in
// "..".
TEST(Instance, TakesOnlyPlainNamesThatCannotLeaveTheirFolders)
{
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"bathroom", true},
        {"cellar-2", true},
        {"Attic_1", true},
        {std::string(64, 'a'), true},
        {"", false},
        {std::string(65, 'a'), false},
        {"..", false},
        {"../etc/passwd", false},
        {"a/b", false},
        {"room.1", false},
        {"bath room", false},
        {"x\\x2dy", false},
        {"caf\xc3\xa9", false},
        {"-", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidInstance(c.name), c.valid) << "\"" << c.name << "\"";
}

TEST(Instance, EachRoomHasItsOwnFilesAndMqttDevice)
{
    Config plain, bathroom, cellar;
    std::string error;
    // kRoom ends inside its [mqtt] table, so a line appended to it becomes an mqtt key. This parse
    // passes no instance, and without one a missing device_id is an error.
    std::string text = std::string(kRoom) + "device_id = \"house\"\n";
    ASSERT_TRUE(ParseConfig(text, "/etc/fuzzyfan/fuzzyfand.toml", &plain, &error)) << error;
    EXPECT_EQ(plain.instance, "");
    EXPECT_EQ(plain.state_dir, "/run/fuzzyfan");
    EXPECT_EQ(plain.calibration_dir, "/var/lib/fuzzyfan");
    ASSERT_TRUE(ParseConfig(kRoom, "/etc/fuzzyfan/bathroom.toml", &bathroom, &error, "bathroom"))
        << error;
    ASSERT_TRUE(ParseConfig(kRoom, "/etc/fuzzyfan/cellar.toml", &cellar, &error, "cellar"))
        << error;
    EXPECT_EQ(InstanceConfigPath("bathroom"), "/etc/fuzzyfan/bathroom.toml");
    EXPECT_EQ(bathroom.instance, "bathroom");
    // The two folders are derived differently: the state folder joins the name with a hyphen and
    // is a sibling of /run/fuzzyfan, while the calibration folder is a subfolder of
    // /var/lib/fuzzyfan.
    EXPECT_EQ(bathroom.state_dir, "/run/fuzzyfan-bathroom");
    EXPECT_EQ(bathroom.calibration_dir, "/var/lib/fuzzyfan/bathroom");
    EXPECT_EQ(bathroom.mqtt.device_id, "bathroom");
    EXPECT_EQ(cellar.state_dir, "/run/fuzzyfan-cellar");
    EXPECT_EQ(cellar.calibration_dir, "/var/lib/fuzzyfan/cellar");
    EXPECT_EQ(cellar.mqtt.device_id, "cellar");
    // Neither text sets client_id, so this compares the defaults. They must differ, because an
    // MQTT broker drops a connected client when another connects with the same id, and two rooms
    // would keep cutting each other off.
    EXPECT_NE(bathroom.mqtt.client_id, cellar.mqtt.client_id);
    // The runtime folders of the rooms lie beside fuzzyfand.service's, never inside it.
    EXPECT_NE(bathroom.state_dir.rfind(plain.state_dir + "/", 0), 0u);
}

TEST(Instance, TheFilesKeysWinOverTheRoomsDefaults)
{
    Config config;
    std::string error;
    // Order matters in TOML: the folder keys are top-level and must precede kRoom's first table
    // header, while device_id and client_id must follow its last one, [mqtt].
    std::string text = "state_dir = \"/run/attic\"\ncalibration_dir = \"/var/lib/attic\"\n" +
                       std::string(kRoom) + "device_id = \"attic\"\nclient_id = \"attic-fan\"\n";
    ASSERT_TRUE(ParseConfig(text, "/etc/fuzzyfan/bathroom.toml", &config, &error, "bathroom"))
        << error;
    EXPECT_EQ(config.state_dir, "/run/attic");
    EXPECT_EQ(config.calibration_dir, "/var/lib/attic");
    EXPECT_EQ(config.mqtt.device_id, "attic");
    EXPECT_EQ(config.mqtt.client_id, "attic-fan");
    // Overriding the defaults does not rename the room: the instance stays the name passed in.
    EXPECT_EQ(config.instance, "bathroom");
}

TEST(Instance, WithoutARoomTheMqttDeviceMustBeNamed)
{
    Config config;
    std::string error;
    EXPECT_FALSE(ParseConfig(kRoom, "/etc/fuzzyfan/fuzzyfand.toml", &config, &error));
    EXPECT_NE(error.find("mqtt.device_id: missing key"), std::string::npos) << error;
}
