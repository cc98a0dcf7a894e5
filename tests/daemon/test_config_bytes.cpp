// The bytes that toml++ 3.3.0 cannot read safely (a non-ASCII character where white space may
// stand) are refused with the file and line before it parses; other characters in strings and
// comments still load.
#include <gtest/gtest.h>

#include "config.h"

namespace
{

const char kValid[] = "hwmon_root = \"/sys/class/hwmon\"\n"
                      "[temperature]\nfile = \"/run/t\"\n"
                      "[humidity]\nfile = \"/run/h\"\n"
                      "[fan]\nhwmon = \"nct6775\"\npwm = \"pwm2\"\ntach = \"fan2\"\n";

TEST(ConfigBytes, NonAsciiWhereWhiteSpaceMayStandIsRefusedWithFileAndLine)
{
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a bare key of one Cyrillic letter", "\xd0\xa1",
         "x.toml:1: syntax: non-ASCII byte 0xd0 outside a string or a comment"},
        {"a bare key after valid lines", std::string(kValid) + "k\xc3\xa9y = 1\n",
         "x.toml:10: syntax: non-ASCII byte 0xc3 outside a string or a comment"},
        {"after a value", "period = 2\xc2\xa0\n",
         "x.toml:1: syntax: non-ASCII byte 0xc2 outside a string or a comment"},
        // A quote inside a bare value opens no string: toml++ reads on through the value.
        {"a quote after a number", "period = 0\"\xc2\xa7\"\n",
         "x.toml:1: syntax: non-ASCII byte 0xc2 outside a string or a comment"},
        {"a quote after a float's dot", "period = 1.\"\xc2\xa7\"\n",
         "x.toml:1: syntax: non-ASCII byte 0xc2 outside a string or a comment"},
        {"an equals sign inside a bare value", "period = 1x=\"\xc2\xa7\"\n",
         "x.toml:1: syntax: non-ASCII byte 0xc2 outside a string or a comment"},
        {"after a quoted key holding an equals sign", "\"a=\" = 1\xc2\xa7\n",
         "x.toml:1: syntax: non-ASCII byte 0xc2 outside a string or a comment"},
        {"after a line-ending backslash", "s = \"\"\"\\\n  \xc2\xa7\"\"\"\n",
         "x.toml:2: syntax: non-ASCII byte 0xc2 after a backslash in a multi-line string"},
        {"right after a backslash", "s = \"\"\"\\\xc2\xa7\"\"\"\n",
         "x.toml:1: syntax: non-ASCII byte 0xc2 after a backslash in a multi-line string"},
    };
    for (const Case &c : cases) {
        Config config;
        std::string error;
        EXPECT_FALSE(ParseConfig(c.text, "x.toml", &config, &error)) << c.name;
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.name << ": " << error;
    }
}

TEST(ConfigBytes, Utf8InStringsAndCommentsStillLoads)
{
    std::string text = std::string("# K\xc3\xbc"
                                   "che, 2. Stock\n") +
                       kValid;
    text.replace(text.find("/run/t"), 6,
                 "/run/K\xc3\xbc"
                 "che/t");
    Config config;
    std::string error;
    ASSERT_TRUE(ParseConfig(text, "x.toml", &config, &error)) << error;
    EXPECT_EQ(config.temperature.file, "/run/K\xc3\xbc"
                                       "che/t");
    // A quoted key passes the check, and is then an unknown key like any other.
    EXPECT_FALSE(ParseConfig(text + "\"K\xc3\xbc"
                                    "che\" = 1\n",
                             "x.toml", &config, &error));
    EXPECT_NE(error.find("fan.K\xc3\xbc"
                         "che: unknown key"),
              std::string::npos)
        << error;
    // Strings in arrays, inline tables and dotted keys are strings too.
    std::string nested =
        "a = [\"\xc3\xbc\", # \xc3\xbc\n  '\xc3\xbc']\nb = { c.\"\xc3\xbc\" = \"\xc3\xbc\" }\n";
    EXPECT_FALSE(ParseConfig(nested, "x.toml", &config, &error));
    EXPECT_NE(error.find("x.toml:1: a: unknown key"), std::string::npos) << error;
    // Multi-line strings with escapes, closing quotes of their own, and a literal one.
    std::string strings = "a = \"\"\"\\\\\xc3\xbc \\\" \xc3\xbc\"\"\"\"\"\nb = '''\xc3\xbc'''\n";
    EXPECT_FALSE(ParseConfig(strings, "x.toml", &config, &error));
    EXPECT_NE(error.find("x.toml:1: a: unknown key"), std::string::npos) << error;
}

} // namespace
