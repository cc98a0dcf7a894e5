// The monotonic clock in seconds.
#include "monotonic_clock.h"

#include <time.h>

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
