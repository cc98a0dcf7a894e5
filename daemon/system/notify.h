// What the daemon tells systemd: ready, reloading, stopping, a watchdog ping with a status line
// every cycle. Without NOTIFY_SOCKET every call does nothing.
#ifndef FUZZYFAND_NOTIFY_H
#define FUZZYFAND_NOTIFY_H

void NotifyReady(const char *status);
void NotifyReloading();
void NotifyStopping();
void NotifyCycle(const char *status);

// Where the unit's watchdog would bite before three periods have passed, asks systemd for three
// periods instead; returns the watchdog's seconds after that, 0 without a watchdog.
double StretchWatchdog(double period);

#endif
