// The flood limit and the bad-payload episodes of one topic.
#include <gtest/gtest.h>

#include "payload_guard.h"

TEST(PayloadGuard, AThousandMessagesASecondAreMostlyDroppedAndLoggedOnce)
{
    PayloadGuard guard;
    ResetPayloadGuard(&guard);
    int read = 0, flood_lines = 0;
    for (int i = 0; i < 1000; i++) {
        bool log_flood = false;
        if (AdmitMessage(&guard, 100.0 + i / 1000.0, &log_flood) == GuardOutcome::kRead)
            read++;
        flood_lines += log_flood;
    }
    // The burst, and the rate over the second.
    EXPECT_GE(read, int(kFloodBurst + kFloodRate) - 1);
    EXPECT_LE(read, int(kFloodBurst + kFloodRate) + 1);
    EXPECT_EQ(flood_lines, 1);
    // The flood goes on after a short pause: the same episode.
    bool log_flood = false;
    for (int i = 0; i < 100; i++)
        AdmitMessage(&guard, 102.0 + i / 1000.0, &log_flood);
    EXPECT_FALSE(log_flood);
    // Quiet for long enough, then a new flood: a new line.
    double later = 102.1 + kEpisodeQuietSeconds + 1;
    int new_lines = 0;
    for (int i = 0; i < 100; i++) {
        AdmitMessage(&guard, later + i / 1000.0, &log_flood);
        new_lines += log_flood;
    }
    EXPECT_EQ(new_lines, 1);
}

TEST(PayloadGuard, ASensorAtAnOrdinaryRateIsNeverDropped)
{
    PayloadGuard guard;
    ResetPayloadGuard(&guard);
    bool log_flood = false;
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(AdmitMessage(&guard, i * 0.5, &log_flood), GuardOutcome::kRead) << i;
}

TEST(PayloadGuard, EachEpisodeOfBadPayloadsLogsOneLine)
{
    const PayloadVerdict kGood = PayloadVerdict::kGood, kNan = PayloadVerdict::kNotANumber,
                         kRange = PayloadVerdict::kOutOfRange;
    struct Step {
        double at;
        PayloadVerdict verdict;
        bool logged;
    } steps[] = {
        {0.0, kGood, false},
        {1.0, kNan, true},   // the episode starts
        {1.1, kNan, false},  // the same fault again
        {1.2, kGood, false}, // a good one between bad ones does not end it
        {1.3, kNan, false},
        {1.4, kRange, false}, // another fault within the episode: counted, not logged
        {2.5, kRange, false},
        {2.6, kNan, false},
        {9.0, kGood, false}, // quiet since 2.6 for longer than the episode's end
        {9.1, kNan, true},   // a new episode
    };
    PayloadGuard guard;
    ResetPayloadGuard(&guard);
    for (const Step &step : steps)
        EXPECT_EQ(NoteVerdict(&guard, step.verdict, step.at), step.logged) << "at " << step.at;
}
