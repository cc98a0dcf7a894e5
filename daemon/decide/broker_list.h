// The brokers of [mqtt]: host alone, or hosts = ["a:8883", "b:8883"], tried in turn.
#ifndef DAEMON_BROKER_LIST_H
#define DAEMON_BROKER_LIST_H

#include <string>

// The most brokers a list may name.
constexpr int kMaxBrokers = 8;

// Whether text is a usable broker host name or address: 1..199 bytes without spaces, slashes,
// backslashes or quotes.
bool IsBrokerHost(const std::string &text);

// "name", "name:port", "192.0.2.1:8883" or "[2001:db8::1]:8883" into host and port (default_port
// where none is given); false when the host is not usable or the port is not 1..65535.
bool ParseBrokerAddress(const std::string &text, int default_port, std::string *host, int *port);

#endif
