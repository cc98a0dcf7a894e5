// The address /metrics listens on, as the configuration gives it.
#ifndef DAEMON_LISTEN_ADDRESS_H
#define DAEMON_LISTEN_ADDRESS_H

#include <cstddef>

// Where /metrics listens when [metrics] gives no address: loopback only.
constexpr const char *kDefaultMetricsListen = "127.0.0.1:9101";

// "127.0.0.1:9101", "[::1]:9101" or "0.0.0.0:9101": a numeric address and a port 1..65535.
bool ParseListenAddress(const char *listen, char *host, std::size_t host_size, int *port);

// Whether a numeric host is this machine's loopback (127.0.0.0/8 or ::1), which no other
// machine can reach.
bool IsLoopbackHost(const char *host);

#endif
