// The daemon's only wait: one poll over a periodic timer, the signals that stop or reload it,
// and any further descriptors a source adds. It wakes once per period and never polls between.
#ifndef FUZZYFAND_EVENT_WAIT_H
#define FUZZYFAND_EVENT_WAIT_H

#include <string>

enum class WakeReason { kPeriod, kTerminate, kReload };

constexpr int kMaxExtraFds = 8;

// A descriptor of a source: on_ready runs when it is readable, inside the wait.
struct ExtraFd {
    int fd = -1;
    void (*on_ready)(int fd, void *context) = nullptr;
    void *context = nullptr;
};

struct EventWait {
    int timer_fd = -1;
    int signal_fd = -1;
    ExtraFd extra[kMaxExtraFds];
    int extra_count = 0;
    int signal = 0; // the last signal that woke the wait
    // Set by an extra descriptor's on_ready: the wait ends at once, as if the period had come.
    bool wake_now = false;
};

// Blocks SIGTERM, SIGINT and SIGHUP for the process and opens the timer and the signal
// descriptor; the timer first fires one period from now.
bool OpenEventWait(EventWait *wait, double period, std::string *error);

// Sets the timer to fire every period seconds, the first time one period from now.
bool SetWaitPeriod(EventWait *wait, double period);

// Adds a descriptor that joins the wait; false when the table is full.
bool AddWaitFd(EventWait *wait, int fd, void (*on_ready)(int fd, void *context), void *context);

// Waits for the next period or a signal; a readable extra descriptor is handled and the wait
// goes on. Periods that were missed count as one.
WakeReason WaitForWake(EventWait *wait);

void CloseEventWait(EventWait *wait);

#endif
