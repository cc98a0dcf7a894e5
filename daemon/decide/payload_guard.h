// What the daemon does with each message on one input topic before it trusts the value: a
// flood limit, so that a thousand messages a second cost little and change nothing, and the
// episodes of bad payloads, so that each one is logged once, not once per message.
#ifndef DAEMON_PAYLOAD_GUARD_H
#define DAEMON_PAYLOAD_GUARD_H

#include "mqtt_payload.h"

// A topic may deliver kFloodBurst messages at once and kFloodRate a second after that; the
// rest are dropped unread.
constexpr double kFloodRate = 10.0;
constexpr double kFloodBurst = 20.0;
// An episode ends once its topic has gone this long without a bad (or dropped) message.
constexpr double kEpisodeQuietSeconds = 5.0;

// A run of events at most kEpisodeQuietSeconds apart, of which only the first is logged.
struct LogEpisode {
    double last_at;
    bool open;
};

// Counts an event at now; returns whether it opens an episode, the one moment to log it.
bool OpensEpisode(LogEpisode *episode, double now);

struct PayloadGuard {
    double tokens;
    double tokens_at;
    bool started;
    LogEpisode flood; // of dropped messages
    LogEpisode bad;   // of bad payloads
};

// What became of one message.
enum class GuardOutcome {
    kRead,    // within the limit: parse it
    kDropped, // over the flood limit: ignore it unread
};

// Sets the guard to an empty bucket's opposite: a full burst available.
void ResetPayloadGuard(PayloadGuard *guard);

// Counts one message arriving at now (monotonic seconds). *log_flood is set when this drop
// begins a flood episode, the one moment to log it.
GuardOutcome AdmitMessage(PayloadGuard *guard, double now, bool *log_flood);

// Records the verdict on a message that was read; returns whether to log it: only the first
// bad payload of an episode is, whatever faults follow within it.
bool NoteVerdict(PayloadGuard *guard, PayloadVerdict verdict, double now);

#endif
