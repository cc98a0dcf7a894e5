// Flood limit as a token bucket, and bad-payload episodes, per input topic.
#include "payload_guard.h"

bool OpensEpisode(LogEpisode *episode, double now)
{
    bool opens = !episode->open || now - episode->last_at >= kEpisodeQuietSeconds;
    episode->open = true;
    episode->last_at = now;
    return opens;
}

void ResetPayloadGuard(PayloadGuard *guard)
{
    *guard = PayloadGuard{};
    guard->tokens = kFloodBurst;
}

GuardOutcome AdmitMessage(PayloadGuard *guard, double now, bool *log_flood)
{
    *log_flood = false;
    if (!guard->started) {
        guard->started = true;
        guard->tokens_at = now;
    }
    double elapsed = now - guard->tokens_at;
    if (elapsed > 0) {
        guard->tokens += elapsed * kFloodRate;
        if (guard->tokens > kFloodBurst)
            guard->tokens = kFloodBurst;
        guard->tokens_at = now;
    }
    if (guard->tokens >= 1.0) {
        guard->tokens -= 1.0;
        return GuardOutcome::kRead;
    }
    *log_flood = OpensEpisode(&guard->flood, now);
    return GuardOutcome::kDropped;
}

bool NoteVerdict(PayloadGuard *guard, PayloadVerdict verdict, double now)
{
    // Only the payload that opens an episode is logged; the rest are counted.
    return verdict != PayloadVerdict::kGood && OpensEpisode(&guard->bad, now);
}
