// Building and checking the daemon's topic names.
#include "mqtt_topics.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// out must hold kMqttTopicBytes. snprintf returns the length the whole text needs, so a result of
// 256 or more means it was cut; 255 characters is the longest that fits.
static bool Format(char *out, const char *a, const char *b, const char *suffix)
{
    int written = std::snprintf(out, kMqttTopicBytes, "%s/%s/%s", a, b, suffix);
    return written > 0 && std::size_t(written) < kMqttTopicBytes;
}

bool MakeMqttTopics(const char *topic_prefix, const char *device_id, const char *discovery_prefix,
                    MqttTopics *topics)
{
    *topics = MqttTopics{};
    // A prefix of 128 bytes and a device_id of 64 fit everywhere: the longest topic, with
    // fan/percentage/set, takes 128 + 1 + 64 + 1 + 18 = 212. After a failure the topics behind it
    // stay empty, as && stops there.
    bool ok = Format(topics->state, topic_prefix, device_id, "state") &&
              Format(topics->availability, topic_prefix, device_id, "availability") &&
              Format(topics->fan_switch, topic_prefix, device_id, "fan/set") &&
              Format(topics->fan_percentage, topic_prefix, device_id, "fan/percentage/set") &&
              Format(topics->fan_preset, topic_prefix, device_id, "fan/preset/set");
    topics->discovery = discovery_prefix[0] != 0;
    if (topics->discovery) {
        // The 7 is the length of "/config"; the strict comparison leaves the byte for the
        // terminating zero.
        ok = ok && Format(topics->discovery_config, discovery_prefix, "device", device_id) &&
             std::strlen(topics->discovery_config) + 7 < kMqttTopicBytes;
        // Only a topic known to have room gets its suffix.
        if (ok)
            std::strcat(topics->discovery_config, "/config");
        int written =
            std::snprintf(topics->discovery_status, kMqttTopicBytes, "%s/status", discovery_prefix);
        ok = ok && written > 0 && std::size_t(written) < kMqttTopicBytes;
    }
    return ok;
}

void DefaultClientId(const char *host_name, const char *device_id, char *out)
{
    // FNV-1a over "host/device", 64 bits, of which the top 56 are written.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](const char *text) {
        // The cast keeps bytes above 0x7f from being sign-extended, which would change the hash
        // with the platform's char type.
        for (const char *p = text; *p; p++)
            hash = (hash ^ static_cast<unsigned char>(*p)) * 0x100000001b3ull;
    };
    mix(host_name);
    // The separator keeps the pairs "ab", "c" and "a", "bc" from hashing the same bytes.
    mix("/");
    mix(device_id);
    std::snprintf(out, kDefaultClientIdBytes, "fuzzyfand%014llx",
                  static_cast<unsigned long long>(hash >> 8));
}

// Without '/', '+' and '#' the id stays exactly one topic level and holds no wildcard.
bool IsValidDeviceId(const char *device_id)
{
    std::size_t length = std::strlen(device_id);
    if (length == 0 || length > 64)
        return false;
    for (const char *p = device_id; *p; p++) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

static bool IsPlainTopicText(const char *text, std::size_t max_length)
{
    std::size_t length = std::strlen(text);
    if (length == 0 || length > max_length)
        return false;
    for (const char *p = text; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        // The lower bound 0x21 leaves out the space, and the upper one 0x7e leaves out DEL and all
        // UTF-8 bytes.
        if (c < 0x21 || c > 0x7e || c == '+' || c == '#' || c == '"' || c == '\\')
            return false;
    }
    return true;
}

bool IsValidTopicPrefix(const char *prefix)
{
    std::size_t length = std::strlen(prefix);
    // IsPlainTopicText must come first: it refuses an empty prefix, for which length - 1 would
    // wrap around.
    return IsPlainTopicText(prefix, 128) && prefix[0] != '/' && prefix[length - 1] != '/';
}

bool IsValidInputTopic(const char *topic)
{
    std::size_t length = std::strlen(topic);
    if (length == 0 || length >= kMqttTopicBytes)
        return false;
    for (const char *p = topic; *p; p++) {
        // Unsigned, so that UTF-8 bytes are not negative and taken for control characters.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == '+' || c == '#')
            return false;
    }
    return true;
}
