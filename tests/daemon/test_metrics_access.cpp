// Who may read /metrics: which listen addresses stay on this machine, and the token comparison.
#include <gtest/gtest.h>

#include <cstring>

#include "listen_address.h"
#include "secret_file.h"

TEST(MetricsAccess, OnlyLoopbackAddressesStayOnThisMachine)
{
    const struct {
        const char *host;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true}, {"127.1.2.3", true},  {"::1", true},
        {"0.0.0.0", false},  {"::", false},        {"192.168.1.20", false},
        {"10.0.0.1", false}, {"128.0.0.1", false}, {"::ffff:10.0.0.1", false},
        {"fe80::1", false},  {"::2", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

// The refused tokens differ in the first byte, the case of the last one, or only in length, so
// comparing just the shorter length would fail here.
TEST(MetricsAccess, TheTokenMatchesOnlyWhenEveryByteAndTheLengthAgree)
{
    const char *secret = "7Xq-metrics-Token-9f";
    const struct {
        const char *given;
        bool equal;
    } cases[] = {
        {"7Xq-metrics-Token-9f", true},
        {"7Xq-metrics-Token-9F", false},
        {"7Xq-metrics-Token-9", false},
        {"7Xq-metrics-Token-9ff", false},
        {"", false},
        {"8Xq-metrics-Token-9f", false},
        {"7Xq-metrics-Token-9f\n", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SecretsEqual(c.given, std::strlen(c.given), secret, std::strlen(secret)), c.equal)
            << c.given;
    // Two empty strings agree in length and content, so refusing them takes a rule of its own.
    EXPECT_FALSE(SecretsEqual("", 0, "", 0)) << "an empty token lets nobody in";
}
