// The daemon's one connection to an MQTT broker, run from the daemon's own poll loop on a
// non-blocking socket: MQTT 5 where the broker speaks it (3.1.1 where it answers that it does
// not), connect with backoff (1 s doubling to 30 s, reset only once a connection has held for
// kStableConnection), the last will "offline" on the availability topic, TLS with the broker's
// certificate and host name checked, a user name and password. Refused subscriptions and
// publishes are logged once with the broker's reason. The backend (mqtt_mosquitto.cpp, over
// libmosquitto's C API) keeps its state in one struct of its own; nothing else includes
// mosquitto.h.
#ifndef DAEMON_MQTT_LINK_H
#define DAEMON_MQTT_LINK_H

#include <cstddef>
#include <cstdint>

constexpr double kFirstReconnectDelay = 1.0;
constexpr double kMaxReconnectDelay = 30.0;
// A connection counts as stable, and resets the backoff, once it has held this long; longer
// than the longest delay, so that two clients taking turns with one client_id never do.
constexpr double kStableConnection = 60.0;
// Connections in a row that end before they are stable, after which the link says that
// another client may use its client_id (a broker that says so, in MQTT 5, is believed at once).
constexpr int kShortConnectionsForTakeover = 3;

// The delay before the attempt after one that waited delay seconds: double, capped.
inline double NextReconnectDelay(double delay)
{
    double next = delay * 2;
    return next > kMaxReconnectDelay ? kMaxReconnectDelay : next;
}

// The wait actually taken for a backoff step: spread from 0.5x to 1.5x by unit (a random number
// in [0, 1)), so that rooms that lost one broker together do not come back in one instant;
// never beyond kMaxReconnectDelay.
inline double SpreadReconnectDelay(double delay, double unit)
{
    double spread = delay * (0.5 + unit);
    return spread > kMaxReconnectDelay ? kMaxReconnectDelay : spread;
}

// The most brokers the link tries in turn.
constexpr int kMaxLinkBrokers = 8;

struct MqttLinkSettings {
    const char *const *hosts; // the brokers, tried in turn from the first, each failed attempt
    const int *ports;         // or lost connection moving on to the next
    int broker_count;         // 1..kMaxLinkBrokers
    const char *client_id;    // null: one the library makes up (a one-shot client)
    const char *username;     // null: none
    const char *password;     // null: none; the backend copies it, the caller then wipes its own
    const char *tls_ca_file;  // null: no TLS
    const char *will_topic;   // gets "offline", retained, when the connection dies; null: none
    int keepalive;            // seconds
};

// What the link tells the daemon; called from inside MqttLinkHandle and MqttLinkTick.
struct MqttLinkHandlers {
    void *context;
    // A connection is up (CONNACK accepted): subscribe and publish everything again.
    void (*connected)(void *context);
    // retained: the broker sent a message it kept from before this subscription.
    void (*message)(void *context, const char *topic, const char *payload, std::size_t size,
                    bool retained);
    // One line for the log, at priority 3 (error), 4 (warning) or 6 (info). The link logs once
    // per episode: the first failure of a kind, and the connection once it is back.
    void (*log)(void *context, int priority, const char *line);
};

// Creates the client; the first connection is tried at the first MqttLinkTick. False with a
// reason in error when the library refuses the settings (for example an unreadable CA file).
bool MqttLinkStart(const MqttLinkSettings &settings, const MqttLinkHandlers &handlers, char *error,
                   std::size_t error_size);
// Publishes "offline" on the will topic when connected, disconnects and frees the client.
void MqttLinkStop();

// The socket to poll and for what (POLLIN, with POLLOUT while output is queued), or -1.
int MqttLinkPollFd(short *events);
// Reads and writes as poll said; now is monotonic seconds.
void MqttLinkHandle(short revents, double now);
// Connection attempts that are due and keepalive pings; call at least by MqttLinkNextTick.
void MqttLinkTick(double now);
// When MqttLinkTick next has work, in monotonic seconds.
double MqttLinkNextTick(double now);

bool MqttLinkConnected();
// Connections made after the first one.
std::uint64_t MqttLinkReconnects();

// Both do nothing (and return false) while disconnected: the daemon publishes everything
// again at each connection, so nothing is queued up while the broker is away.
bool MqttLinkSubscribe(const char *topic, int qos);
bool MqttLinkPublish(const char *topic, const char *payload, std::size_t size, bool retain);

#endif
