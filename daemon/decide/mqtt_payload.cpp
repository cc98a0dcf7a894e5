// The payload parser: a bounded scan of the whole payload, a JSON check that follows the
// key path without building a tree, and the unit and range rules of the sensors.
#include "mqtt_payload.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "units.h"

namespace
{

// Nesting deeper than this is not a sensor's payload; the limit also bounds the recursion.
constexpr int kMaxJsonDepth = 64;
// SplitKeyPath refuses a json_key with more parts than this, and ReadJson then reports
// kMissingKey.
constexpr int kMaxKeySegments = 8;

// A half-open range of bytes that owns nothing: it points into the payload or the json_key and has
// no terminating zero, so its length must come from end - begin.
struct Span {
    const char *begin;
    const char *end;
};

struct KeyPath {
    Span segments[kMaxKeySegments];
    int count;
};

enum class ValueKind { kNone, kNumber, kNonFinite, kOther };

// The state of one pass over the payload, shared by the mutually recursive Scan functions. p never
// moves back; after a failure its position means nothing, as the whole scan is given up.
struct JsonScan {
    const char *p;
    const char *end;
    const KeyPath *path;
    // kNone until ScanValue reaches the value at the end of the path.
    ValueKind found;
    Span found_span;
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void SkipSpace(JsonScan *s)
{
    while (s->p < s->end && IsSpace(*s->p))
        s->p++;
}

// p stays put when the word does not match, which lets ScanValue try "-Infinity" first and then a
// number from the same minus sign.
bool TakeWord(JsonScan *s, const char *word)
{
    std::size_t length = std::strlen(word);
    if (std::size_t(s->end - s->p) < length || std::memcmp(s->p, word, length) != 0)
        return false;
    s->p += length;
    return true;
}

// A JSON string from its opening quote; *inside receives the raw bytes between the quotes.
bool ScanString(JsonScan *s, Span *inside)
{
    s->p++;
    inside->begin = s->p;
    while (s->p < s->end) {
        // Unsigned, because where char is signed the UTF-8 bytes above 0x7f would be negative and
        // fail the control-character test below.
        unsigned char c = static_cast<unsigned char>(*s->p);
        if (c == '"') {
            inside->end = s->p++;
            return true;
        }
        if (c < 0x20)
            return false;
        // Escapes are checked but not decoded. Stepping onto the escaped character here keeps an
        // escaped quote from ending the string.
        if (c == '\\') {
            if (++s->p >= s->end)
                return false;
            char escaped = *s->p;
            if (escaped == 'u') {
                for (int i = 0; i < 4; i++) {
                    if (++s->p >= s->end)
                        return false;
                    char h = *s->p;
                    if (!IsDigit(h) && !((h | 0x20) >= 'a' && (h | 0x20) <= 'f'))
                        return false;
                }
            } else if (std::strchr("\"\\/bfnrt", escaped) == nullptr || escaped == 0) {
                // strchr also finds the terminating zero of its list, hence the separate test for
                // a zero byte in the payload.
                return false;
            }
        }
        s->p++;
    }
    return false;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool ScanNumber(JsonScan *s)
{
    if (s->p < s->end && *s->p == '-')
        s->p++;
    if (s->p >= s->end || !IsDigit(*s->p))
        return false;
    // A leading zero stands alone: in 012 the scan succeeds after the 0, and the caller then
    // refuses the 1 because it needs a comma, a closing bracket or the end there.
    if (*s->p == '0')
        s->p++;
    else
        while (s->p < s->end && IsDigit(*s->p))
            s->p++;
    if (s->p < s->end && *s->p == '.') {
        s->p++;
        if (s->p >= s->end || !IsDigit(*s->p))
            return false;
        while (s->p < s->end && IsDigit(*s->p))
            s->p++;
    }
    if (s->p < s->end && (*s->p == 'e' || *s->p == 'E')) {
        s->p++;
        if (s->p < s->end && (*s->p == '+' || *s->p == '-'))
            s->p++;
        if (s->p >= s->end || !IsDigit(*s->p))
            return false;
        while (s->p < s->end && IsDigit(*s->p))
            s->p++;
    }
    return true;
}

bool SameText(Span a, Span b)
{
    std::size_t length = std::size_t(a.end - a.begin);
    return length == std::size_t(b.end - b.begin) && std::memcmp(a.begin, b.begin, length) == 0;
}

bool ScanValue(JsonScan *s, int level, bool on_path);

// level is this object's depth, with the root at 0, and so also the index of the path segment its
// keys are compared with. on_path says that the keys leading here matched the segments before that
// one.
bool ScanObject(JsonScan *s, int level, bool on_path)
{
    s->p++;
    SkipSpace(s);
    if (s->p < s->end && *s->p == '}') {
        s->p++;
        return true;
    }
    for (;;) {
        SkipSpace(s);
        Span key;
        if (s->p >= s->end || *s->p != '"' || !ScanString(s, &key))
            return false;
        SkipSpace(s);
        if (s->p >= s->end || *s->p != ':')
            return false;
        s->p++;
        // With the path SI7021.Temperature, the root's key SI7021 matches segment 0 and its object
        // is scanned at level 1; there Temperature matches segment 1 and its value is scanned at
        // level 2, which equals the path's count.
        bool child_on_path =
            on_path && level < s->path->count && SameText(key, s->path->segments[level]);
        if (!ScanValue(s, level + 1, child_on_path))
            return false;
        SkipSpace(s);
        if (s->p >= s->end)
            return false;
        if (*s->p == '}') {
            s->p++;
            return true;
        }
        if (*s->p != ',')
            return false;
        // After a comma the loop demands another key, so {"a":1,} is broken.
        s->p++;
    }
}

bool ScanArray(JsonScan *s, int level)
{
    s->p++;
    SkipSpace(s);
    if (s->p < s->end && *s->p == ']') {
        s->p++;
        return true;
    }
    for (;;) {
        // Elements are checked but are off the path, so a key inside an array is never found.
        if (!ScanValue(s, level + 1, false))
            return false;
        SkipSpace(s);
        if (s->p >= s->end)
            return false;
        if (*s->p == ']') {
            s->p++;
            return true;
        }
        if (*s->p != ',')
            return false;
        s->p++;
    }
}

bool ScanValue(JsonScan *s, int level, bool on_path)
{
    // Each nested object or array adds one level, so this test ends the recursion of ScanObject
    // and ScanArray before a payload of many opening brackets can exhaust the stack.
    if (level > kMaxJsonDepth)
        return false;
    SkipSpace(s);
    if (s->p >= s->end)
        return false;
    const char *begin = s->p;
    ValueKind kind = ValueKind::kOther;
    bool ok;
    switch (*s->p) {
    case '{':
        ok = ScanObject(s, level, on_path);
        break;
    case '[':
        ok = ScanArray(s, level);
        break;
    case '"': {
        Span ignored;
        ok = ScanString(s, &ignored);
        break;
    }
    case 't':
        ok = TakeWord(s, "true");
        break;
    case 'f':
        ok = TakeWord(s, "false");
        break;
    case 'n':
        ok = TakeWord(s, "null");
        break;
    // Not JSON, but what some writers (Python's json among them) emit for NaN and infinities.
    case 'N':
        ok = TakeWord(s, "NaN");
        kind = ValueKind::kNonFinite;
        break;
    case 'I':
        ok = TakeWord(s, "Infinity");
        kind = ValueKind::kNonFinite;
        break;
    default:
        if (TakeWord(s, "-Infinity")) {
            ok = true;
            kind = ValueKind::kNonFinite;
        } else {
            ok = ScanNumber(s);
            kind = ValueKind::kNumber;
        }
        break;
    }
    // Only the value where the path is used up counts, not the objects on the way to it. The kNone
    // test keeps the first match: {"a":1,"a":2} gives 1 for the key a.
    if (ok && on_path && level == s->path->count && s->found == ValueKind::kNone) {
        s->found = kind;
        s->found_span = {begin, s->p};
    }
    return ok;
}

// Splits at the dots without copying, so json_key must outlive path. Two dots in a row give an
// empty segment, which matches only an empty key.
bool SplitKeyPath(const char *json_key, KeyPath *path)
{
    path->count = 0;
    const char *begin = json_key;
    for (const char *p = json_key;; p++) {
        if (*p == '.' || *p == 0) {
            if (path->count == kMaxKeySegments)
                return false;
            path->segments[path->count++] = {begin, p};
            if (*p == 0)
                return true;
            begin = p + 1;
        }
    }
}

bool IsNonFiniteWord(Span text)
{
    if (text.begin < text.end && (*text.begin == '+' || *text.begin == '-'))
        text.begin++;
    static const char *const kWords[] = {"nan", "inf", "infinity"};
    for (const char *word : kWords) {
        std::size_t length = std::strlen(word);
        if (std::size_t(text.end - text.begin) != length)
            continue;
        bool same = true;
        // Setting bit 0x20 turns ASCII capitals into small letters, so NaN and INF match as well.
        for (std::size_t i = 0; i < length && same; i++)
            same = (text.begin[i] | 0x20) == word[i];
        if (same)
            return true;
    }
    return false;
}

// The whole span as a decimal number; a leading '+' is allowed outside JSON.
PayloadVerdict ReadNumber(Span text, double *number)
{
    if (text.begin < text.end && *text.begin == '+')
        text.begin++;
    // An empty or blank plain payload ends here, since ReadPlain has trimmed it to nothing.
    if (text.begin == text.end || *text.begin == '+')
        return PayloadVerdict::kNotANumber;
    // from_chars stops at text.end and ignores the locale; strtod would need a terminating zero,
    // which the payload need not have.
    std::from_chars_result result =
        std::from_chars(text.begin, text.end, *number, std::chars_format::general);
    // For example 1e999, which is well-formed but too large for a double.
    if (result.ec == std::errc::result_out_of_range)
        return PayloadVerdict::kNotFinite;
    // Text left over after the number refuses the whole: "22.5 C" stops behind 22.5.
    if (result.ec != std::errc() || result.ptr != text.end)
        return PayloadVerdict::kNotANumber;
    return std::isfinite(*number) ? PayloadVerdict::kGood : PayloadVerdict::kNotFinite;
}

PayloadVerdict ReadPlain(const char *data, std::size_t size, double *number)
{
    Span text = {data, data + size};
    while (text.begin < text.end && IsSpace(*text.begin))
        text.begin++;
    while (text.end > text.begin && IsSpace(text.end[-1]))
        text.end--;
    if (IsNonFiniteWord(text))
        return PayloadVerdict::kNotFinite;
    return ReadNumber(text, number);
}

PayloadVerdict ReadJson(const char *data, std::size_t size, const char *json_key, double *number)
{
    KeyPath path;
    if (!SplitKeyPath(json_key, &path))
        return PayloadVerdict::kMissingKey;
    JsonScan s = {data, data + size, &path, ValueKind::kNone, {nullptr, nullptr}};
    bool ok = ScanValue(&s, 0, true);
    SkipSpace(&s);
    // Tested before s.found is looked at, so a number found early in a payload that is cut off or
    // malformed further on is not used.
    if (!ok || s.p != s.end)
        return PayloadVerdict::kBrokenJson;
    switch (s.found) {
    case ValueKind::kNone:
        return PayloadVerdict::kMissingKey;
    case ValueKind::kNonFinite:
        return PayloadVerdict::kNotFinite;
    // A number in quotes, such as "22.1", ends here too: strings are not converted.
    case ValueKind::kOther:
        return PayloadVerdict::kNotANumber;
    case ValueKind::kNumber:
        break;
    }
    return ReadNumber(s.found_span, number);
}

} // namespace

PayloadVerdict ParsePayload(const char *data, std::size_t size, const PayloadRule &rule,
                            float *value)
{
    if (size > kMaxPayloadBytes)
        return PayloadVerdict::kTooLarge;
    double number = 0;
    bool plain = rule.json_key == nullptr || rule.json_key[0] == 0;
    PayloadVerdict verdict =
        plain ? ReadPlain(data, size, &number) : ReadJson(data, size, rule.json_key, &number);
    if (verdict != PayloadVerdict::kGood)
        return verdict;
    // The ranges and the conversion are the sensors' own (units.h).
    Unit unit = rule.unit == PayloadUnit::kCelsius      ? Unit::kCelsius
                : rule.unit == PayloadUnit::kFahrenheit ? Unit::kFahrenheit
                                                        : Unit::kPercent;
    // The range is tested on the number as received, before conversion: 22.2 in Celsius passes and
    // becomes 71.96 F.
    if (!InPhysicalRange(number, unit))
        return PayloadVerdict::kOutOfRange;
    *value = EngineValue(number, unit);
    return PayloadVerdict::kGood;
}

const char *PayloadVerdictName(PayloadVerdict verdict)
{
    // Indexed by the enum's value, so the order must follow PayloadVerdict; a name left out would
    // leave a null pointer at the end.
    static const char *const kNames[kPayloadVerdicts] = {
        "good",         "too_large",   "not_a_number", "not_finite",
        "out_of_range", "broken_json", "missing_key"};
    return kNames[static_cast<int>(verdict)];
}
