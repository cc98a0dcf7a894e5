// The payload parser against the payloads sensors send and the ways they go wrong.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "float_compare.h"
#include "mqtt_payload.h"

namespace
{

// One call of ParsePayload and what it must give. A null json_key means that the payload itself is
// the number; otherwise the payload is JSON and the key is a path whose dots lead into nested
// objects.
struct PayloadCase {
    const char *payload;
    const char *json_key;
    PayloadUnit unit;
    PayloadVerdict verdict;
    // Temperatures are expected in Fahrenheit whichever unit the payload uses, humidity in
    // percent.
    float value; // for kGood
};

constexpr PayloadUnit C = PayloadUnit::kCelsius;
constexpr PayloadUnit F = PayloadUnit::kFahrenheit;
constexpr PayloadUnit P = PayloadUnit::kPercent;
constexpr PayloadVerdict kGood = PayloadVerdict::kGood;
// This stands for text that is no number at all. A payload that spells out NaN gives kInf instead,
// as the "nan" cases show.
constexpr PayloadVerdict kNan = PayloadVerdict::kNotANumber;
constexpr PayloadVerdict kInf = PayloadVerdict::kNotFinite;
constexpr PayloadVerdict kRange = PayloadVerdict::kOutOfRange;
constexpr PayloadVerdict kBroken = PayloadVerdict::kBrokenJson;
constexpr PayloadVerdict kMissing = PayloadVerdict::kMissingKey;

// "temperature" occurs twice, 22.2 at the top and 30 inside "device", so a search for the bare key
// text could pick the wrong one. The path "device.temperature" must give 30 C, which is 86 F.
const char *const kZigbee = R"({"battery":97,"humidity":45.1,"linkquality":120,)"
                            R"("temperature":22.2,"voltage":2995,"device":{"temperature":30}})";

// The limits are the same in both units: -40 is equal on both scales, and 125 C is 125 * 9 / 5 +
// 32 = 257 F. With a key, the whole document must be valid JSON before its value counts, so a good
// number followed by a stray brace is still kBroken. A bare 22.2 is valid JSON without the key,
// hence kMissing, whereas hello is not JSON and gives kBroken.
const PayloadCase kCases[] = {
    // Plain numbers, as Tasmota's and ESPHome's state topics carry them.
    {"72", nullptr, F, kGood, 72.0f},
    {"45", nullptr, P, kGood, 45.0f},
    {"22.2", nullptr, C, kGood, float(22.2 * 9 / 5 + 32)},
    {" 45.1\r\n", nullptr, P, kGood, 45.1f},
    {"+20", nullptr, C, kGood, 68.0f},
    {"-40", nullptr, C, kGood, -40.0f},
    {"125", nullptr, C, kGood, 257.0f},
    {"257", nullptr, F, kGood, 257.0f},
    {"1e1", nullptr, P, kGood, 10.0f},
    // Not numbers.
    {"", nullptr, C, kNan, 0},
    {"   ", nullptr, C, kNan, 0},
    {"abc", nullptr, C, kNan, 0},
    {"22,5", nullptr, C, kNan, 0},
    {"22.5 C", nullptr, C, kNan, 0},
    {"0x10", nullptr, C, kNan, 0},
    {"++1", nullptr, C, kNan, 0},
    {"-", nullptr, C, kNan, 0},
    {R"({"temperature":22})", nullptr, C, kNan, 0},
    // NaN and infinities, spelled out or by overflow.
    {"nan", nullptr, C, kInf, 0},
    {"NaN", nullptr, P, kInf, 0},
    {"-inf", nullptr, C, kInf, 0},
    {"Infinity", nullptr, F, kInf, 0},
    {"1e999", nullptr, C, kInf, 0},
    {"-1e999", nullptr, P, kInf, 0},
    // Outside the physical range: -40..125 C, 0..105 %.
    {"-40.01", nullptr, C, kRange, 0},
    {"125.01", nullptr, C, kRange, 0},
    {"-40.1", nullptr, F, kRange, 0},
    {"257.1", nullptr, F, kRange, 0},
    {"105.5", nullptr, P, kRange, 0},
    {"-0.1", nullptr, P, kRange, 0},
    {"1e300", nullptr, C, kRange, 0},
    // zigbee2mqtt's one topic for both values, and Tasmota's nested object.
    {kZigbee, "temperature", C, kGood, float(22.2 * 9 / 5 + 32)},
    {kZigbee, "humidity", P, kGood, 45.1f},
    {kZigbee, "device.temperature", C, kGood, 86.0f},
    {R"({"Time":"2026-12-23T22:00:00","SI7021":{"Temperature":22.1,"Humidity":45.6},)"
     R"("TempUnit":"C"})",
     "SI7021.Temperature", C, kGood, float(22.1 * 9 / 5 + 32)},
    {R"( { "t" : -1.5e1 , "x" : [1, {"t": 99}, "}", true, false, null] } )", "t", C, kGood, 5.0f},
    {R"({"esc\"aped":"\u00b0\n","temperature":20})", "temperature", C, kGood, 68.0f},
    // JSON whose value is not a number.
    {R"({"temperature":"22.2"})", "temperature", C, kNan, 0},
    {R"({"temperature":null})", "temperature", C, kNan, 0},
    {R"({"temperature":true})", "temperature", C, kNan, 0},
    {R"({"temperature":{"value":22}})", "temperature", C, kNan, 0},
    {R"({"temperature":NaN})", "temperature", C, kInf, 0},
    {R"({"temperature":-Infinity})", "temperature", C, kInf, 0},
    {R"({"temperature":1e999})", "temperature", C, kInf, 0},
    {R"({"humidity":120})", "humidity", P, kRange, 0},
    // Broken JSON: the value is there, but the document around it is not JSON.
    {R"({"temperature":22.2)", "temperature", C, kBroken, 0},
    {R"({"temperature":22.2}})", "temperature", C, kBroken, 0},
    {R"({"temperature":22.2,})", "temperature", C, kBroken, 0},
    {R"({"temperature":01})", "temperature", C, kBroken, 0},
    {R"({"temperature":22.})", "temperature", C, kBroken, 0},
    {R"({"temperature":+22})", "temperature", C, kBroken, 0},
    {R"({temperature:22})", "temperature", C, kBroken, 0},
    {R"({"a":"unterminated})", "a", C, kBroken, 0},
    {R"({"a":"bad \x escape","temperature":1})", "temperature", C, kBroken, 0},
    {"hello", "temperature", C, kBroken, 0},
    {"", "temperature", C, kBroken, 0},
    // Well-formed, without the key.
    {R"({"humidity":45})", "temperature", C, kMissing, 0},
    {R"({"a":{"temperature":1}})", "temperature", C, kMissing, 0},
    {R"([{"temperature":1}])", "temperature", C, kMissing, 0},
    {"22.2", "temperature", C, kMissing, 0},
    {R"({"temperature":1})", "temperature.value", C, kMissing, 0},
    {"{}", "temperature", C, kMissing, 0},
};

// Names a case in failure messages. A null key must not be appended to a std::string, so it prints
// as an empty one.
std::string Describe(const PayloadCase &c)
{
    return std::string("payload '") + c.payload + "' key '" + (c.json_key ? c.json_key : "") + "'";
}

} // namespace

TEST(MqttPayload, EachPayloadGivesItsVerdictAndValue)
{
    for (const PayloadCase &c : kCases) {
        // A value outside every accepted range, so that any write by ParsePayload on a refused
        // payload shows. Callers may rely on their old value staying in place.
        const float kUntouched = -12345.0f;
        float value = kUntouched;
        PayloadVerdict verdict =
            ParsePayload(c.payload, std::strlen(c.payload), {c.json_key, c.unit}, &value);
        EXPECT_EQ(PayloadVerdictName(verdict), PayloadVerdictName(c.verdict)) << Describe(c);
        // Good values are compared within a few float steps, because the expected Fahrenheit is
        // computed in double and then rounded, and the parser may round differently.
        if (c.verdict == kGood)
            EXPECT_TRUE(FloatWithinUlps(value, c.value)) << Describe(c) << " gave " << value;
        else
            EXPECT_EQ(value, kUntouched) << Describe(c);
    }
}

// The size argument alone ends the payload; no terminating null may be needed or looked for.
TEST(MqttPayload, ReadsOnlyTheGivenBytes)
{
    // The number continues beyond the size given; only "2" is read.
    const char text[] = "25";
    float value = 0;
    EXPECT_EQ(ParsePayload(text, 1, {nullptr, PayloadUnit::kPercent}, &value),
              PayloadVerdict::kGood);
    EXPECT_EQ(value, 2.0f);
    // The object is exactly 7 bytes long. Reading an eighth would take in the "g" and turn the
    // verdict into kBrokenJson.
    const char json[] = R"({"t":1}garbage)";
    EXPECT_EQ(ParsePayload(json, 7, {"t", PayloadUnit::kPercent}, &value), PayloadVerdict::kGood);
}

TEST(MqttPayload, RefusesPayloadsOver64KilobytesUnread)
{
    std::string padded = R"({"temperature":20,"pad":")";
    // Pads to exactly the limit; the 2 leaves room for the closing quote and brace.
    padded += std::string(kMaxPayloadBytes - padded.size() - 2, 'x') + "\"}";
    ASSERT_EQ(padded.size(), kMaxPayloadBytes);
    float value = 0;
    EXPECT_EQ(
        ParsePayload(padded.data(), padded.size(), {"temperature", PayloadUnit::kCelsius}, &value),
        PayloadVerdict::kGood);
    // A space after the opening brace keeps the JSON valid, so the one byte over the limit is the
    // sole reason for the new verdict.
    padded.insert(1, " ");
    EXPECT_EQ(
        ParsePayload(padded.data(), padded.size(), {"temperature", PayloadUnit::kCelsius}, &value),
        PayloadVerdict::kTooLarge);
    // Blank text within the limit gives kNotANumber, so kTooLarge here shows that the size is
    // checked before the content.
    std::string spaces(kMaxPayloadBytes + 1, ' ');
    EXPECT_EQ(ParsePayload(spaces.data(), spaces.size(), {nullptr, PayloadUnit::kCelsius}, &value),
              PayloadVerdict::kTooLarge);
}

TEST(MqttPayload, DeepNestingIsBrokenJsonNotAStackOverflow)
{
    std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Cutting to the limit keeps kTooLarge from answering first. What remains after the key is
    // opening brackets only, tens of thousands of levels for a parser to descend into.
    deep.resize(kMaxPayloadBytes);
    float value = 0;
    EXPECT_EQ(ParsePayload(deep.data(), deep.size(), {"a", PayloadUnit::kCelsius}, &value),
              PayloadVerdict::kBrokenJson);
    // Sixty nested arrays inside the object must still pass, so a depth limit may not be set below
    // that. The key comes before them, yet the verdict covers the whole document.
    std::string fine = "{\"t\":1,\"a\":" + std::string(60, '[') + std::string(60, ']') + "}";
    EXPECT_EQ(ParsePayload(fine.data(), fine.size(), {"t", PayloadUnit::kPercent}, &value),
              PayloadVerdict::kGood);
}
