// The MQTT link over libmosquitto's C API, driven by the daemon's poll loop: the library's own
// network loop and threads are not used, so the daemon alone decides when to read, write,
// ping and reconnect, and nothing waits on the network.
#include "mqtt_link.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <time.h>

#include "monotonic_clock.h"

namespace
{

// A TCP connect, TLS handshake and CONNACK together get this long before the attempt counts
// as failed.
constexpr double kConnectTimeout = 10.0;
// How long a stop waits for the broker to acknowledge the last publishes.
constexpr double kCloseWait = 1.0;

enum class LinkState { kIdle, kConnecting, kConnected };

// A subscription or publish awaiting the broker's answer, by message id, so that a refusal can
// name its topic.
struct Pending {
    int mid;
    bool subscribe;
    char topic[256];
};
constexpr int kPendingSlots = 64;

// A topic whose subscription or publish the broker refused, logged once until it succeeds.
struct Refusal {
    bool used;
    bool subscribe;
    int reason;
    char topic[256];
};
constexpr int kRefusalSlots = 16;

struct MosquittoLink {
    mosquitto *client;
    MqttLinkHandlers handlers;
    char host[256]; // the broker of the current attempt
    int port;
    char hosts[kMaxLinkBrokers][256];
    int ports[kMaxLinkBrokers];
    int broker_count;
    int broker; // the index of the current one
    int keepalive;
    char will_topic[256];
    LinkState state;
    bool ever_connected;
    double delay;
    double next_attempt;
    double attempt_started;
    std::uint64_t reconnects;
    char logged_failure[256]; // the failure this episode logged; empty while connected
    char library_error[256];  // the library's latest error line (OpenSSL's reasons among them)
    char client_id[256];
    bool tls;
    std::uint64_t random; // the jitter's xorshift state, seeded per process from getrandom
    int protocol;         // MQTT_PROTOCOL_V5 until the broker says it does not speak it
    double connected_at;
    int unacknowledged;    // publishes of this connection that the broker has not acknowledged
    bool stable;           // the connection has held for kStableConnection
    bool announced;        // "connected" is logged for this episode
    int short_connections; // connections in a row that ended before they were stable
    bool takeover_logged;  // this episode said that another client uses the client_id
    Pending pending[kPendingSlots];
    int next_pending;
    Refusal refusals[kRefusalSlots];
};

MosquittoLink link;
bool library_ready;

// A number in [0, 1) from the link's own generator.
double UnitRandom()
{
    std::uint64_t x = link.random;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    link.random = x;
    return double(x >> 11) * 0x1.0p-53;
}

void Log(int priority, const char *line)
{
    if (link.handlers.log)
        link.handlers.log(link.handlers.context, priority, line);
}

// One failed attempt: logged when it differs from the failure this episode already logged,
// then the next attempt after the backoff delay.
void NoteFailure(const char *reason)
{
    char failure[256];
    if (link.library_error[0] && std::strstr(reason, link.library_error) == nullptr)
        std::snprintf(failure, sizeof failure, "%.120s (%.120s)", reason, link.library_error);
    else
        std::snprintf(failure, sizeof failure, "%s", reason);
    if (std::strcmp(failure, link.logged_failure) != 0) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "MQTT broker %.200s:%d: %.250s; retrying with backoff up to %.0f s",
                      link.host, link.port, failure, kMaxReconnectDelay);
        Log(3, line);
        std::snprintf(link.logged_failure, sizeof link.logged_failure, "%s", failure);
        link.announced = false;
    }
    double now = MonotonicSeconds();
    link.state = LinkState::kIdle;
    link.broker = (link.broker + 1) % link.broker_count;
    link.next_attempt = now + SpreadReconnectDelay(link.delay, UnitRandom());
    link.delay = NextReconnectDelay(link.delay);
}

// The broker's name for a reason code: MQTT 5's, or the 3.1.1 CONNACK's.
const char *ReasonText(int code)
{
    return link.protocol == MQTT_PROTOCOL_V5 ? mosquitto_reason_string(code)
                                             : mosquitto_connack_string(code);
}

void OnConnect(mosquitto *, void *, int rc, int, const mosquitto_property *)
{
    if (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && link.protocol == MQTT_PROTOCOL_V5) {
        // A 3.1.1 broker answers a version-5 CONNECT with "unacceptable protocol version";
        // the next attempt, at once, speaks 3.1.1.
        link.protocol = MQTT_PROTOCOL_V311;
        mosquitto_int_option(link.client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        char line[400];
        std::snprintf(line, sizeof line,
                      "MQTT broker %.200s:%d does not speak MQTT 5; using MQTT 3.1.1, in "
                      "which the broker cannot say that it refused a publish",
                      link.host, link.port);
        Log(4, line);
        link.state = LinkState::kIdle;
        link.next_attempt = MonotonicSeconds();
        return;
    }
    if (rc != 0) {
        char reason[200];
        std::snprintf(reason, sizeof reason, "the broker refused the connection: %s",
                      ReasonText(rc));
        link.library_error[0] = 0;
        NoteFailure(reason);
        // The library closes the socket after the refusal; OnDisconnect then finds us idle.
        return;
    }
    link.state = LinkState::kConnected;
    link.connected_at = MonotonicSeconds();
    link.unacknowledged = 0;
    link.stable = false;
    if (link.ever_connected)
        link.reconnects++;
    link.ever_connected = true;
    link.library_error[0] = 0;
    if (!link.announced) {
        char line[320];
        std::snprintf(line, sizeof line, "MQTT broker %.200s:%d: connected%s", link.host, link.port,
                      link.protocol == MQTT_PROTOCOL_V5 ? "" : " (MQTT 3.1.1)");
        Log(6, line);
        link.announced = true;
    }
    if (link.handlers.connected)
        link.handlers.connected(link.handlers.context);
}

// A connection that was up has ended: one that never became stable is counted, and the
// broker's reason (MQTT 5) or the count (3.1.1) tells when another client takes it over.
void NoteConnectionEnded(const char *reason, bool taken_over)
{
    if (!link.stable)
        link.short_connections++;
    // mosquitto 2.0 closes a taken-over connection without saying why, so a run of short
    // connections counts as well.
    bool suspect = taken_over || link.short_connections >= kShortConnectionsForTakeover;
    if (suspect && !link.takeover_logged) {
        char line[600];
        if (taken_over)
            std::snprintf(line, sizeof line,
                          "MQTT broker %.200s:%d: another client uses client_id \"%.200s\": "
                          "the broker closed this connection for it (session taken over); "
                          "give each client a client_id of its own",
                          link.host, link.port, link.client_id);
        else
            std::snprintf(line, sizeof line,
                          "MQTT broker %.200s:%d: %d connections in a row closed within %.0f s; "
                          "another client may use client_id \"%.200s\"",
                          link.host, link.port, link.short_connections, kStableConnection,
                          link.client_id);
        Log(4, line);
        link.takeover_logged = true;
    }
    NoteFailure(reason);
}

void OnDisconnect(mosquitto *, void *, int rc, const mosquitto_property *)
{
    if (link.state == LinkState::kIdle)
        return;
    if (rc == 0) {
        link.state = LinkState::kIdle;
        return;
    }
    if (link.state != LinkState::kConnected) {
        NoteFailure("the connection failed");
        return;
    }
    // Server DISCONNECT reason codes start at 0x80; the library's own errors are small numbers.
    if (link.protocol == MQTT_PROTOCOL_V5 && rc >= 0x80) {
        char reason[200];
        std::snprintf(reason, sizeof reason, "the broker closed the connection: %s",
                      mosquitto_reason_string(rc));
        NoteConnectionEnded(reason, rc == MQTT_RC_SESSION_TAKEN_OVER);
        return;
    }
    NoteConnectionEnded("connection lost", false);
}

void Remember(int mid, bool subscribe, const char *topic)
{
    Pending &slot = link.pending[link.next_pending];
    link.next_pending = (link.next_pending + 1) % kPendingSlots;
    slot.mid = mid;
    slot.subscribe = subscribe;
    std::snprintf(slot.topic, sizeof slot.topic, "%s", topic);
}

const Pending *Recall(int mid, bool subscribe)
{
    for (const Pending &slot : link.pending)
        if (slot.mid == mid && slot.subscribe == subscribe && slot.topic[0])
            return &slot;
    return nullptr;
}

// The broker's answer to one subscription or publish: a refusal is logged when it is new for
// its topic, and forgotten once the topic succeeds.
void NoteAnswer(const Pending &pending, int reason, bool refused)
{
    Refusal *found = nullptr, *free_slot = nullptr;
    for (Refusal &refusal : link.refusals) {
        if (refusal.used && refusal.subscribe == pending.subscribe &&
            std::strcmp(refusal.topic, pending.topic) == 0)
            found = &refusal;
        else if (!refusal.used && !free_slot)
            free_slot = &refusal;
    }
    if (!refused) {
        if (found)
            found->used = false;
        return;
    }
    if (found && found->reason == reason)
        return;
    Refusal *slot = found ? found : free_slot;
    if (slot) {
        *slot = Refusal{true, pending.subscribe, reason, {}};
        std::snprintf(slot->topic, sizeof slot->topic, "%s", pending.topic);
    }
    char line[600];
    std::snprintf(line, sizeof line, "MQTT broker %.200s:%d refused the %s %.250s: %s (0x%02x)",
                  link.host, link.port, pending.subscribe ? "subscription to" : "publish on",
                  pending.topic,
                  link.protocol == MQTT_PROTOCOL_V5 ? mosquitto_reason_string(reason) : "failure",
                  unsigned(reason));
    Log(3, line);
}

void OnSubscribe(mosquitto *, void *, int mid, int count, const int *granted,
                 const mosquitto_property *)
{
    const Pending *pending = Recall(mid, true);
    // One topic per SUBSCRIBE: a granted QoS of 0x80 or more is a refusal.
    if (pending && count >= 1)
        NoteAnswer(*pending, granted[0], granted[0] >= 0x80);
}

void OnPublish(mosquitto *, void *, int mid, int reason, const mosquitto_property *)
{
    const Pending *pending = Recall(mid, false);
    if (link.unacknowledged > 0)
        link.unacknowledged--;
    if (pending)
        NoteAnswer(*pending, reason, reason >= 0x80);
}

void OnMessage(mosquitto *, void *, const mosquitto_message *message)
{
    if (link.handlers.message && message->topic)
        link.handlers.message(
            link.handlers.context, message->topic, static_cast<const char *>(message->payload),
            message->payloadlen > 0 ? std::size_t(message->payloadlen) : 0, message->retain);
}

// The library's own lines: its errors (TLS verification among them) are kept to explain the
// next failure; it never writes the password into them.
void OnLibraryLog(mosquitto *, void *, int level, const char *line)
{
    if ((level & MOSQ_LOG_ERR) && line)
        std::snprintf(link.library_error, sizeof link.library_error, "%s", line);
}

// The TLS session of the attempt while its handshake is not done, else null. libmosquitto 2.0
// resumes a handshake only from mosquitto_loop_read (its loop_write waits for it to end), so
// the link polls for what OpenSSL waits on and reads when the socket is ready.
SSL *PendingHandshake()
{
    if (!link.tls || link.state != LinkState::kConnecting || mosquitto_socket(link.client) < 0)
        return nullptr;
    SSL *ssl = static_cast<SSL *>(mosquitto_ssl_get(link.client));
    return ssl && !SSL_is_init_finished(ssl) ? ssl : nullptr;
}

// One step of the handshake; once it is done the CONNECT that waited for it goes out. A socket
// whose TCP connect failed ends the attempt with the system's reason.
int StepHandshake(short revents)
{
    int fd = mosquitto_socket(link.client);
    if (revents & (POLLERR | POLLHUP)) {
        int fault = 0;
        socklen_t size = sizeof fault;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &fault, &size) == 0 && fault != 0) {
            errno = fault;
            return MOSQ_ERR_ERRNO;
        }
    }
    int rc = mosquitto_loop_read(link.client, 1);
    if (rc == MOSQ_ERR_SUCCESS && !PendingHandshake() && link.state == LinkState::kConnecting)
        rc = mosquitto_loop_write(link.client, 1);
    return rc;
}

void Attempt(double now)
{
    link.library_error[0] = 0;
    link.attempt_started = now;
    link.state = LinkState::kConnecting;
    errno = 0;
    std::snprintf(link.host, sizeof link.host, "%s", link.hosts[link.broker]);
    link.port = link.ports[link.broker];
    int rc = mosquitto_connect_async(link.client, link.host, link.port, link.keepalive);
    if (rc == MOSQ_ERR_SUCCESS)
        return;
    char reason[200];
    std::snprintf(reason, sizeof reason, "cannot connect: %s",
                  rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
    NoteFailure(reason);
}

// Reads and writes until the broker has acknowledged every publish, for at most kCloseWait:
// libmosquitto closes the socket as soon as the DISCONNECT is written, and a socket closed with
// acknowledgements still unread sends a reset, which makes the broker drop the publishes and
// the DISCONNECT it had not read yet (mosquitto 2.0 logs it as "out of memory").
void AwaitAcknowledgements()
{
    double deadline = MonotonicSeconds() + kCloseWait;
    while (link.unacknowledged > 0 && link.state == LinkState::kConnected) {
        double left = deadline - MonotonicSeconds();
        int fd = mosquitto_socket(link.client);
        if (left <= 0 || fd < 0)
            return;
        pollfd poller = {fd, short(POLLIN | (mosquitto_want_write(link.client) ? POLLOUT : 0)), 0};
        if (poll(&poller, 1, int(left * 1000) + 1) <= 0)
            continue;
        int rc = MOSQ_ERR_SUCCESS;
        if (poller.revents & (POLLIN | POLLERR | POLLHUP))
            rc = mosquitto_loop_read(link.client, 1);
        if (rc == MOSQ_ERR_SUCCESS && (poller.revents & POLLOUT))
            rc = mosquitto_loop_write(link.client, 1);
        if (rc != MOSQ_ERR_SUCCESS)
            return;
    }
}

} // namespace

bool MqttLinkStart(const MqttLinkSettings &settings, const MqttLinkHandlers &handlers, char *error,
                   std::size_t error_size)
{
    if (!library_ready) {
        mosquitto_lib_init();
        library_ready = true;
    }
    link = MosquittoLink{};
    link.handlers = handlers;
    link.broker_count = settings.broker_count < 1                 ? 1
                        : settings.broker_count > kMaxLinkBrokers ? kMaxLinkBrokers
                                                                  : settings.broker_count;
    for (int i = 0; i < link.broker_count; i++) {
        std::snprintf(link.hosts[i], sizeof link.hosts[i], "%s", settings.hosts[i]);
        link.ports[i] = settings.ports[i];
    }
    std::snprintf(link.host, sizeof link.host, "%s", link.hosts[0]);
    link.port = link.ports[0];
    std::snprintf(link.will_topic, sizeof link.will_topic, "%s",
                  settings.will_topic ? settings.will_topic : "");
    link.keepalive = settings.keepalive;
    link.delay = kFirstReconnectDelay;
    link.protocol = MQTT_PROTOCOL_V5;
    link.tls = settings.tls_ca_file != nullptr;
    if (getrandom(&link.random, sizeof link.random, GRND_NONBLOCK) != sizeof link.random)
        link.random = std::uint64_t(MonotonicSeconds() * 1e9);
    link.random |= 1; // xorshift never leaves zero
    std::snprintf(link.client_id, sizeof link.client_id, "%s",
                  settings.client_id ? settings.client_id : "(made up by the library)");
    link.client = mosquitto_new(settings.client_id, true, nullptr);
    if (!link.client) {
        std::snprintf(error, error_size, "MQTT: cannot create the client: %s",
                      std::strerror(errno));
        return false;
    }
    mosquitto_int_option(link.client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(link.client, OnConnect);
    mosquitto_disconnect_v5_callback_set(link.client, OnDisconnect);
    mosquitto_subscribe_v5_callback_set(link.client, OnSubscribe);
    mosquitto_publish_v5_callback_set(link.client, OnPublish);
    mosquitto_message_callback_set(link.client, OnMessage);
    mosquitto_log_callback_set(link.client, OnLibraryLog);
    int rc = settings.will_topic
                 ? mosquitto_will_set(link.client, settings.will_topic, 7, "offline", 1, true)
                 : MOSQ_ERR_SUCCESS;
    if (rc == MOSQ_ERR_SUCCESS && settings.username)
        rc = mosquitto_username_pw_set(link.client, settings.username, settings.password);
    if (rc == MOSQ_ERR_SUCCESS && settings.tls_ca_file) {
        rc = mosquitto_tls_set(link.client, settings.tls_ca_file, nullptr, nullptr, nullptr,
                               nullptr);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_opts_set(link.client, 1, nullptr, nullptr);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_insecure_set(link.client, false);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        std::snprintf(error, error_size, "MQTT: %s%s%s", mosquitto_strerror(rc),
                      settings.tls_ca_file ? " (TLS CA file " : "",
                      settings.tls_ca_file ? settings.tls_ca_file : "");
        if (settings.tls_ca_file)
            std::strncat(error, ")", error_size - std::strlen(error) - 1);
        MqttLinkStop();
        return false;
    }
    link.next_attempt = 0;
    return true;
}

void MqttLinkStop()
{
    if (!link.client)
        return;
    if (link.state == LinkState::kConnected) {
        if (link.will_topic[0] && mosquitto_publish(link.client, nullptr, link.will_topic, 7,
                                                    "offline", 1, true) == MOSQ_ERR_SUCCESS)
            link.unacknowledged++;
        AwaitAcknowledgements();
        link.state = LinkState::kIdle;
        mosquitto_disconnect(link.client);
        // The DISCONNECT and the last publish go out now; the socket is non-blocking, so a
        // broker that reads nothing cannot hold the exit up.
        for (int i = 0; i < 10 && mosquitto_want_write(link.client); i++)
            if (mosquitto_loop_write(link.client, 1) != MOSQ_ERR_SUCCESS)
                break;
    }
    mosquitto_destroy(link.client);
    link.client = nullptr;
}

int MqttLinkPollFd(short *events)
{
    if (!link.client || link.state == LinkState::kIdle)
        return -1;
    int fd = mosquitto_socket(link.client);
    if (fd < 0)
        return -1;
    if (SSL *ssl = PendingHandshake()) {
        // Only what the handshake waits for: the queued CONNECT cannot be written before it ends.
        *events = SSL_want_read(ssl) ? POLLIN : POLLOUT;
        return fd;
    }
    *events = POLLIN;
    if (mosquitto_want_write(link.client))
        *events |= POLLOUT;
    return fd;
}

void MqttLinkHandle(short revents, double now)
{
    (void)now;
    if (!link.client || link.state == LinkState::kIdle)
        return;
    int rc = MOSQ_ERR_SUCCESS;
    if (PendingHandshake()) {
        rc = StepHandshake(revents);
    } else {
        if (revents & (POLLIN | POLLERR | POLLHUP))
            rc = mosquitto_loop_read(link.client, 1);
        if (rc == MOSQ_ERR_SUCCESS && link.state != LinkState::kIdle && (revents & POLLOUT))
            rc = mosquitto_loop_write(link.client, 1);
    }
    // A failure the library has not reported through its disconnect callback (a refused TLS
    // handshake among them) ends the attempt now rather than at the connect timeout.
    if (rc != MOSQ_ERR_SUCCESS && link.state != LinkState::kIdle) {
        char reason[200];
        std::snprintf(reason, sizeof reason, "%s%s",
                      rc == MOSQ_ERR_TLS ? "TLS handshake failed: " : "",
                      rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
        if (link.state == LinkState::kConnected)
            NoteConnectionEnded("connection lost", false);
        else
            NoteFailure(reason);
    }
}

void MqttLinkTick(double now)
{
    if (!link.client)
        return;
    if (link.state == LinkState::kIdle && now >= link.next_attempt)
        Attempt(now);
    if (link.state == LinkState::kConnecting && now - link.attempt_started > kConnectTimeout) {
        mosquitto_disconnect(link.client);
        link.state = LinkState::kIdle;
        NoteFailure("no answer within 10 s");
    }
    if (link.state == LinkState::kConnected && !link.stable &&
        now - link.connected_at >= kStableConnection) {
        // Held long enough: the next loss starts a new episode with the first delay.
        link.stable = true;
        link.delay = kFirstReconnectDelay;
        link.short_connections = 0;
        link.takeover_logged = false;
        link.logged_failure[0] = 0;
    }
    if (link.state == LinkState::kConnected)
        mosquitto_loop_misc(link.client);
}

double MqttLinkNextTick(double now)
{
    switch (link.state) {
    case LinkState::kIdle:
        return link.next_attempt;
    case LinkState::kConnecting:
        return link.attempt_started + kConnectTimeout + 0.01;
    case LinkState::kConnected:
        break;
    }
    // The library pings at keepalive; a tick at half of it keeps the ping in time, and one
    // comes when the connection becomes stable.
    double next = now + link.keepalive / 2.0;
    double stable_at = link.connected_at + kStableConnection;
    return !link.stable && stable_at > now && stable_at < next ? stable_at + 0.01 : next;
}

bool MqttLinkConnected()
{
    return link.state == LinkState::kConnected;
}

std::uint64_t MqttLinkReconnects()
{
    return link.reconnects;
}

bool MqttLinkSubscribe(const char *topic, int qos)
{
    if (link.state != LinkState::kConnected)
        return false;
    int mid = 0;
    if (mosquitto_subscribe(link.client, &mid, topic, qos) != MOSQ_ERR_SUCCESS)
        return false;
    Remember(mid, true, topic);
    return true;
}

bool MqttLinkPublish(const char *topic, const char *payload, std::size_t size, bool retain)
{
    if (link.state != LinkState::kConnected)
        return false;
    int mid = 0;
    if (mosquitto_publish(link.client, &mid, topic, int(size), payload, 1, retain) !=
        MOSQ_ERR_SUCCESS)
        return false;
    link.unacknowledged++;
    Remember(mid, false, topic);
    return true;
}
