// The MQTT link over libmosquitto's C API, driven by the daemon's poll loop: the library's own
// network loop and threads are not used, so the daemon alone decides when to read, write,
// ping and reconnect, and nothing waits on the network.
#include "mqtt_link.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mosquitto.h>
#include <poll.h>
#include <time.h>

namespace
{

// A TCP connect, TLS handshake and CONNACK together get this long before the attempt counts
// as failed.
constexpr double kConnectTimeout = 10.0;

enum class LinkState { kIdle, kConnecting, kConnected };

struct MosquittoLink {
    mosquitto *client;
    MqttLinkHandlers handlers;
    char host[256];
    int port;
    int keepalive;
    char will_topic[256];
    LinkState state;
    bool started_once;
    bool ever_connected;
    double delay;
    double next_attempt;
    double attempt_started;
    std::uint64_t reconnects;
    char logged_failure[256]; // the failure this episode logged; empty while connected
    char library_error[256];  // the library's latest error line (OpenSSL's reasons among them)
};

MosquittoLink link;
bool library_ready;

double MonotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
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
    }
    double now = MonotonicNow();
    link.state = LinkState::kIdle;
    link.next_attempt = now + link.delay;
    link.delay = NextReconnectDelay(link.delay);
}

void OnConnect(mosquitto *, void *, int rc)
{
    if (rc != 0) {
        char reason[200];
        std::snprintf(reason, sizeof reason, "the broker refused the connection: %s",
                      mosquitto_connack_string(rc));
        link.library_error[0] = 0;
        NoteFailure(reason);
        // The library closes the socket after the refusal; OnDisconnect then finds us idle.
        return;
    }
    link.state = LinkState::kConnected;
    link.delay = kFirstReconnectDelay;
    if (link.ever_connected)
        link.reconnects++;
    link.ever_connected = true;
    link.logged_failure[0] = 0;
    link.library_error[0] = 0;
    char line[320];
    std::snprintf(line, sizeof line, "MQTT broker %.200s:%d: connected", link.host, link.port);
    Log(6, line);
    if (link.handlers.connected)
        link.handlers.connected(link.handlers.context);
}

void OnDisconnect(mosquitto *, void *, int rc)
{
    if (link.state == LinkState::kIdle)
        return;
    if (rc == 0) {
        link.state = LinkState::kIdle;
        return;
    }
    NoteFailure(link.state == LinkState::kConnected ? "connection lost" : "the connection failed");
}

void OnMessage(mosquitto *, void *, const mosquitto_message *message)
{
    if (link.handlers.message && message->topic)
        link.handlers.message(link.handlers.context, message->topic,
                              static_cast<const char *>(message->payload),
                              message->payloadlen > 0 ? std::size_t(message->payloadlen) : 0);
}

// The library's own lines: its errors (TLS verification among them) are kept to explain the
// next failure; it never writes the password into them.
void OnLibraryLog(mosquitto *, void *, int level, const char *line)
{
    if ((level & MOSQ_LOG_ERR) && line)
        std::snprintf(link.library_error, sizeof link.library_error, "%s", line);
}

void Attempt(double now)
{
    link.library_error[0] = 0;
    link.attempt_started = now;
    link.state = LinkState::kConnecting;
    errno = 0;
    int rc = link.started_once
                 ? mosquitto_reconnect_async(link.client)
                 : mosquitto_connect_async(link.client, link.host, link.port, link.keepalive);
    link.started_once = true;
    if (rc == MOSQ_ERR_SUCCESS)
        return;
    char reason[200];
    std::snprintf(reason, sizeof reason, "cannot connect: %s",
                  rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
    NoteFailure(reason);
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
    std::snprintf(link.host, sizeof link.host, "%s", settings.host);
    std::snprintf(link.will_topic, sizeof link.will_topic, "%s",
                  settings.will_topic ? settings.will_topic : "");
    link.port = settings.port;
    link.keepalive = settings.keepalive;
    link.delay = kFirstReconnectDelay;
    link.client = mosquitto_new(settings.client_id, true, nullptr);
    if (!link.client) {
        std::snprintf(error, error_size, "MQTT: cannot create the client: %s",
                      std::strerror(errno));
        return false;
    }
    mosquitto_int_option(link.client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(link.client, OnConnect);
    mosquitto_disconnect_callback_set(link.client, OnDisconnect);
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
        if (link.will_topic[0])
            mosquitto_publish(link.client, nullptr, link.will_topic, 7, "offline", 1, true);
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
    if (revents & (POLLIN | POLLERR | POLLHUP))
        rc = mosquitto_loop_read(link.client, 1);
    if (rc == MOSQ_ERR_SUCCESS && link.state != LinkState::kIdle && (revents & POLLOUT))
        rc = mosquitto_loop_write(link.client, 1);
    // A failure the library has not reported through its disconnect callback (a refused TLS
    // handshake among them) ends the attempt now rather than at the connect timeout.
    if (rc != MOSQ_ERR_SUCCESS && link.state != LinkState::kIdle) {
        char reason[200];
        std::snprintf(reason, sizeof reason, "%s%s",
                      rc == MOSQ_ERR_TLS ? "TLS handshake failed: " : "",
                      rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
        bool was_connected = link.state == LinkState::kConnected;
        NoteFailure(was_connected ? "connection lost" : reason);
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
    // The library pings at keepalive; a tick at half of it keeps the ping in time.
    return now + link.keepalive / 2.0;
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
    return mosquitto_subscribe(link.client, nullptr, topic, qos) == MOSQ_ERR_SUCCESS;
}

bool MqttLinkPublish(const char *topic, const char *payload, std::size_t size, bool retain)
{
    if (link.state != LinkState::kConnected)
        return false;
    return mosquitto_publish(link.client, nullptr, topic, int(size), payload, 1, retain) ==
           MOSQ_ERR_SUCCESS;
}
