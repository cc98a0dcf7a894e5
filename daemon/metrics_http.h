// The HTTP side of the metrics: GET /metrics on the configured address (loopback, 127.0.0.1,
// unless the configuration says otherwise), served by cpp-httplib on one thread of its own.
// The control loop only copies the latest report under a lock; the text is built on the
// HTTP thread, so a slow scraper never holds a cycle up.
#ifndef DAEMON_METRICS_HTTP_H
#define DAEMON_METRICS_HTTP_H

#include <cstddef>

#include "daemon_report.h"
#include "listen_address.h"

// Binds and starts serving; false with the reason when the address cannot be bound.
bool MetricsHttpStart(const char *listen, const char *const *fault_names, int fault_kinds,
                      char *error, std::size_t error_size);
// The values the next scrape shows.
void MetricsHttpUpdate(const DaemonReport &report, const DaemonCounters &counters);
void MetricsHttpStop();

#endif
