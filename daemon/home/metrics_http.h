// The HTTP side of the metrics: GET /metrics on the configured address (loopback, 127.0.0.1,
// unless the configuration says otherwise), optionally behind a bearer token. The control loop
// only copies the latest report under a lock; the text is built on the server's threads, and a
// slow or hostile client holds a connection slot for at most the head timeout, never a worker.
#ifndef DAEMON_METRICS_HTTP_H
#define DAEMON_METRICS_HTTP_H

#include <cstddef>

#include "daemon_report.h"
#include "listen_address.h"

// Seconds a client has to send its whole request head, and the server to write its answer.
constexpr double kMetricsHeadTimeout = 2.0;
constexpr double kMetricsWriteTimeout = 2.0;
// Connections open at once; one more cuts off the one that has waited longest for its head.
constexpr int kMetricsMaxConnections = 32;

// Binds and starts serving; false with the reason when the address cannot be bound. With a
// token (null for none), a request without "Authorization: Bearer <token>" is answered 401.
bool MetricsHttpStart(const char *listen, const char *token, const char *const *fault_names,
                      int fault_kinds, char *error, std::size_t error_size);
// The values the next scrape shows.
void MetricsHttpUpdate(const DaemonReport &report, const DaemonCounters &counters);
void MetricsHttpStop();

#endif
