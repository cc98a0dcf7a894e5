// The wait of the daemon's loop, over a timerfd, a signalfd and the sources' descriptors.
#include "event_wait.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

// Turns timer ticks, signals and source descriptors into one wake reason at a time. OpenEventWait
// has to succeed first, as it fills the two descriptors that WaitForWake polls, while AddWaitFd
// extends the table covered by the same poll. The blocked mask and the signalfd share one signal
// set, so a signal held back by the first is readable from the second.
static sigset_t WaitedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

bool OpenEventWait(EventWait *wait, double period, std::string *error)
{
    sigset_t set = WaitedSignals();
    // Blocked before the signalfd exists: an unblocked SIGTERM would take its default action and
    // end the process.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        *error = std::string("sigprocmask: ") + std::strerror(errno);
        return false;
    }
    wait->signal_fd = signalfd(-1, &set, SFD_CLOEXEC);
    wait->timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (wait->signal_fd < 0 || wait->timer_fd < 0 || !SetWaitPeriod(wait, period)) {
        *error = std::string("timer or signal descriptor: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool SetWaitPeriod(EventWait *wait, double period)
{
    itimerspec timer{};
    double whole = std::floor(period);
    timer.it_interval.tv_sec = time_t(whole);
    // A period of 2.5 gives 2 s and 500000000 ns; a period of 0 would disarm the timer.
    timer.it_interval.tv_nsec = long((period - whole) * 1e9);
    timer.it_value = timer.it_interval;
    return timerfd_settime(wait->timer_fd, 0, &timer, nullptr) == 0;
}

bool AddWaitFd(EventWait *wait, int fd, void (*on_ready)(int fd, void *context), void *context)
{
    if (wait->extra_count == kMaxExtraFds)
        return false;
    wait->extra[wait->extra_count++] = ExtraFd{fd, on_ready, context};
    return true;
}

WakeReason WaitForWake(EventWait *wait)
{
    for (;;) {
        pollfd fds[2 + kMaxExtraFds];
        fds[0] = {wait->signal_fd, POLLIN, 0};
        fds[1] = {wait->timer_fd, POLLIN, 0};
        for (int i = 0; i < wait->extra_count; i++)
            fds[2 + i] = {wait->extra[i].fd, POLLIN, 0};
        if (poll(fds, nfds_t(2 + wait->extra_count), -1) < 0) {
            if (errno == EINTR)
                continue;
            return WakeReason::kTerminate;
        }
        // Signals are checked first, so a stop wins over a tick that came in the same poll.
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            if (read(wait->signal_fd, &info, sizeof info) == ssize_t(sizeof info)) {
                wait->signal = int(info.ssi_signo);
                return info.ssi_signo == SIGHUP ? WakeReason::kReload : WakeReason::kTerminate;
            }
        }
        for (int i = 0; i < wait->extra_count; i++)
            if (fds[2 + i].revents & (POLLIN | POLLHUP | POLLERR))
                wait->extra[i].on_ready(wait->extra[i].fd, wait->extra[i].context);
        // The timer is not read here, so a tick already due stays readable and ends the next wait
        // at once.
        if (wait->wake_now) {
            wait->wake_now = false;
            return WakeReason::kPeriod;
        }
        if (fds[1].revents & POLLIN) {
            // Reading clears the expiry count; left unread, the descriptor would stay ready and
            // poll would return without waiting.
            uint64_t expirations;
            if (read(wait->timer_fd, &expirations, sizeof expirations) ==
                ssize_t(sizeof expirations))
                return WakeReason::kPeriod;
        }
    }
}

void CloseEventWait(EventWait *wait)
{
    if (wait->timer_fd >= 0)
        close(wait->timer_fd);
    if (wait->signal_fd >= 0)
        close(wait->signal_fd);
    wait->timer_fd = wait->signal_fd = -1;
}
