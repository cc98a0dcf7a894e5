// A fleet of rooms: default client ids that no two rooms share, the instance id in the state,
// the reconnect spread, and one daemon per room.
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "mqtt_inputs.h"
#include "mqtt_link.h"
#include "mqtt_state.h"
#include "mqtt_topics.h"
#include "room_lock.h"

namespace
{

// MQTT 3.1.1 section 3.1.3.1: a server must accept 1 to 23 bytes of these.
bool EveryBrokerAccepts(const std::string &id)
{
    // The explicit empty check is needed because find_first_not_of also returns npos for an empty
    // string, which would otherwise pass as valid.
    const char allowed[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return !id.empty() && id.size() <= 23 && id.find_first_not_of(allowed) == std::string::npos;
}

} // namespace

// Four hosts times four rooms give 16 ids that go into one set, so a clash between hosts fails
// just as one between rooms does.
TEST(DefaultClientId, DiffersPerHostAndRoomAndFitsMqtt311)
{
    const char *hosts[] = {"pi-bathroom", "pi-cellar", "",
                           "a-host-name-of-sixty-four-bytes-which-is-"
                           "the-longest-linux-allows"};
    // The longest device_id, and two that only differ in their last character.
    const char *rooms[] = {"bathroom", "bathroom2", "cellar",
                           "room_0123456789012345678901234567890123456789012345678901234567"};
    std::set<std::string> seen;
    for (const char *host : hosts) {
        for (const char *room : rooms) {
            char id[kDefaultClientIdBytes];
            DefaultClientId(host, room, id);
            EXPECT_TRUE(EveryBrokerAccepts(id)) << id;
            EXPECT_TRUE(seen.insert(id).second) << host << " " << room << ": " << id;
            // An id with a random or counting part could pass the two checks above. Computing it
            // again into a second buffer shows that it depends on host and room alone.
            char again[kDefaultClientIdBytes];
            DefaultClientId(host, room, again);
            EXPECT_STREQ(id, again);
        }
    }
    // "a" on host "b/c" must not be "b" on host "a/c"-like splits of one text.
    char split1[kDefaultClientIdBytes], split2[kDefaultClientIdBytes];
    // Both pairs join to "abc", so an id made from the plain concatenation would be the same for
    // both. The boundary between host and room has to count.
    DefaultClientId("ab", "c", split1);
    DefaultClientId("a", "bc", split2);
    EXPECT_STRNE(split1, split2);
}

TEST(StateInstance, IsReadBackFromTheStateAndRefusedWhereAbsentOrBroken)
{
    DaemonReport report = {};
    report.has_target = true;
    report.target_rpm = 613.89f;
    report.instance = "0123456789abcdef";
    char state[kStateJsonBytes];
    std::size_t length = BuildStateJson(report, false, false, state);
    ASSERT_GT(length, 0u);
    // Sixteen digits and the terminating NUL fill this exactly, so the 17-digit value below must
    // be refused, not cut short.
    char instance[17];
    ASSERT_TRUE(StateInstance(state, length, instance, sizeof instance)) << state;
    EXPECT_STREQ(instance, "0123456789abcdef");
    const struct {
        const char *payload;
        bool found;
    } cases[] = {
        {"{\"target_rpm\":1.00}", false},
        {"{\"instance\":\"\"}", false},
        {"{\"instance\":\"0123", false},
        {"{\"instance\":\"0123456789abcdef0\"}", false}, // longer than the room for it
        {"{\"instance\":\"feed\"}", true},
    };
    // The buffer still holds text from earlier calls, so these rows compare the return value only.
    // "feed" shows that a shorter value is accepted.
    for (const auto &c : cases)
        EXPECT_EQ(StateInstance(c.payload, std::strlen(c.payload), instance, sizeof instance),
                  c.found)
            << c.payload;
}

// The expected value is delay * (0.5 + unit), held to 30: 4 with 0.25 gives 4 * 0.75 = 3, while 30
// with 0.9 would give 42 and is cut to 30.
TEST(ReconnectDelay, SpreadsEachStepFromHalfToOneAndAHalfWithinTheCap)
{
    const struct {
        double delay, unit, expected;
    } cases[] = {
        {1, 0, 0.5}, {1, 0.5, 1}, {1, 0.999, 1.499}, {4, 0.25, 3}, {30, 0, 15}, {30, 0.9, 30},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(SpreadReconnectDelay(c.delay, c.unit), c.expected, 1e-9)
            << c.delay << " " << c.unit;
}

TEST(RoomLock, RefusesASecondHolderWithThePidAndIsFreeOnceReleased)
{
    char folder[] = "/tmp/room-lock-XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence the writable array. It creates only the
    // outer folder, so TakeRoomLock has to cope with a "state" directory that does not exist yet.
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string state_dir = std::string(folder) + "/state";
    int fd = -1;
    std::string error;
    ASSERT_TRUE(TakeRoomLock(state_dir, "bathroom", &fd, &error)) << error;
    // flock is per open file, so another process sees the room taken and who has it.
    pid_t child = fork();
    if (child == 0) {
        int other = -1;
        std::string why;
        bool taken = TakeRoomLock(state_dir, "bathroom", &other, &why);
        bool named = why.find("pid " + std::to_string(getppid())) != std::string::npos;
        bool cellar = TakeRoomLock(state_dir, "cellar", &other, &why);
        // Expectations failing in the child would be recorded only in its own copy of memory, so
        // the exit status carries the result. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(!taken && named && cellar ? 0 : 1);
    }
    int status = 0;
    // Waiting comes before the release, since otherwise the child could find the room free and
    // take it.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ReleaseRoomLock(&fd);
    EXPECT_EQ(fd, -1);
    ASSERT_TRUE(TakeRoomLock(state_dir, "bathroom", &fd, &error)) << error;
    ReleaseRoomLock(&fd);
    std::string cleanup = std::string("rm -rf ") + folder;
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// The comparison is strict: 72 to 72.5 with band 0.5 is not due, 72.6 is. Halves are exact in a
// float, so these rows sit right on the edge.
TEST(ReactToInput, ACycleIsDueBeyondTheDeadBandEitherWayAndForAFirstValue)
{
    const struct {
        bool has;
        float cycle, value;
        double band;
        bool due;
    } cases[] = {
        {false, 0, 72, 0.5, true},    {true, 72, 72.5f, 0.5, false}, {true, 72, 72.6f, 0.5, true},
        {true, 72, 71.4f, 0.5, true}, {true, 72, 71.5f, 0.5, false}, {true, 45, 45.01f, 0, true},
        {true, 45, 45, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BeyondDeadBand(c.has, c.cycle, c.value, c.band), c.due)
            << c.cycle << " -> " << c.value << " band " << c.band;
}
