// The one clock of the daemon's periods, timeouts and backoffs: monotonic, so that a change of
// the wall clock moves none of them.
#ifndef FUZZYFAND_MONOTONIC_CLOCK_H
#define FUZZYFAND_MONOTONIC_CLOCK_H

// Seconds of CLOCK_MONOTONIC.
double MonotonicSeconds();

#endif
