// The systemd notification protocol through libsystemd's sd_notify; the only file that includes
// a systemd header.
#include "notify.h"

#include <cstdint>
#include <cstdio>
#include <systemd/sd-daemon.h>

void NotifyReady(const char *status)
{
    sd_notifyf(0, "READY=1\nSTATUS=%s", status);
}

void NotifyReloading()
{
    sd_notify(0, "RELOADING=1");
}

void NotifyStopping()
{
    sd_notify(0, "STOPPING=1");
}

void NotifyCycle(const char *status)
{
    sd_notifyf(0, "WATCHDOG=1\nSTATUS=%s", status);
}

double StretchWatchdog(double period)
{
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) <= 0)
        return 0;
    double wanted = 3 * period;
    if (double(usec) / 1e6 >= wanted)
        return double(usec) / 1e6;
    sd_notifyf(0, "WATCHDOG_USEC=%llu", static_cast<unsigned long long>(wanted * 1e6));
    return wanted;
}
