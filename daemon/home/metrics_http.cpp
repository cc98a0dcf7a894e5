// /metrics: a front thread of our own accepts connections and gathers each request head with a
// deadline, and two workers hand the complete heads to cpp-httplib, which parses, routes and
// answers them. cpp-httplib 0.11 alone cannot bound the time a head takes: its read timeout
// applies to each read, so a client sending a byte a second would hold a worker for ever.
#include "metrics_http.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "metrics_text.h"
#include "monotonic_clock.h"
#include "secret_file.h"

namespace
{

constexpr int kWorkers = 2;
constexpr std::size_t kMaxHeadBytes = 4096;
constexpr int kListenBacklog = 16;

// httplib's parsing, routing and answer, for one request head already read.
class Responder : public httplib::Server
{
  public:
    bool Answer(httplib::Stream &stream)
    {
        bool closed = true;
        return process_request(stream, true, closed, nullptr);
    }
};

int MillisecondsUntil(double deadline)
{
    double left = deadline - MonotonicSeconds();
    return left <= 0 ? 0 : int(left * 1000) + 1;
}

// The head already read, then the socket for the answer, which must be written by a deadline.
class HeadStream : public httplib::Stream
{
  public:
    HeadStream(int fd, const char *head, std::size_t length, double deadline)
        : fd_(fd), head_(head), length_(length), deadline_(deadline)
    {
    }
    bool is_readable() const override
    {
        return offset_ < length_;
    }
    bool is_writable() const override
    {
        pollfd out = {fd_, POLLOUT, 0};
        return poll(&out, 1, MillisecondsUntil(deadline_)) == 1 && (out.revents & POLLOUT);
    }
    ssize_t read(char *ptr, size_t size) override
    {
        std::size_t count = std::min(size, length_ - offset_);
        std::memcpy(ptr, head_ + offset_, count);
        offset_ += count;
        return count > 0 ? ssize_t(count) : -1;
    }
    ssize_t write(const char *ptr, size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            ssize_t sent = send(fd_, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0)
                done += std::size_t(sent);
            else if (sent < 0 && errno != EAGAIN && errno != EINTR)
                return -1;
            else if (!is_writable())
                return -1;
        }
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        Name(getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        Name(getsockname, ip, port);
    }
    socket_t socket() const override
    {
        return fd_;
    }

  private:
    void Name(int (*get)(int, sockaddr *, socklen_t *), std::string &ip, int &port) const
    {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        char text[INET6_ADDRSTRLEN] = "";
        port = -1;
        if (get(fd_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        if (address.ss_family == AF_INET6) {
            auto *six = reinterpret_cast<sockaddr_in6 *>(&address);
            inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text);
            port = ntohs(six->sin6_port);
        } else {
            auto *four = reinterpret_cast<sockaddr_in *>(&address);
            inet_ntop(AF_INET, &four->sin_addr, text, sizeof text);
            port = ntohs(four->sin_port);
        }
        ip = text;
    }

    int fd_;
    const char *head_;
    std::size_t length_, offset_ = 0;
    double deadline_;
};

enum class SlotState { kFree, kReading, kQueued };

struct Slot {
    SlotState state = SlotState::kFree;
    int fd = -1;
    double started = 0;
    std::size_t length = 0;
    char head[kMaxHeadBytes];
};

struct MetricsServer {
    Responder *responder = nullptr;
    int listen_fd = -1, wake_fd = -1;
    std::thread front;
    std::thread workers[kWorkers];
    std::mutex lock; // the slots' states, the queue, the report and stop
    std::condition_variable queued;
    std::deque<int> queue;
    Slot slots[kMetricsMaxConnections];
    bool stop = false;
    DaemonReport report;
    DaemonCounters counters;
    const char *const *fault_names;
    int fault_kinds;
    char token[kMaxSecretBytes];
    std::size_t token_length;
};

MetricsServer metrics;

void Wake()
{
    std::uint64_t one = 1;
    if (write(metrics.wake_fd, &one, sizeof one) < 0) {
        // A full counter already wakes the front.
    }
}

// A short answer written without waiting, for a client that is then cut off; what it sent is
// read first, so that the close ends with the answer and not with a reset.
void Refuse(int fd, const char *status)
{
    char unread[1024];
    for (int i = 0; i < 64 && recv(fd, unread, sizeof unread, MSG_DONTWAIT) > 0; i++) {
    }
    char answer[128];
    int length =
        std::snprintf(answer, sizeof answer,
                      "HTTP/1.1 %s\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", status);
    if (send(fd, answer, std::size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        // The client is cut off anyway.
    }
    shutdown(fd, SHUT_WR);
}

void CloseSlot(Slot *slot)
{
    close(slot->fd);
    slot->fd = -1;
    slot->state = SlotState::kFree;
}

// Whether a new connection can be held: a slot is free, or one is still waiting for its head.
bool HasRoom()
{
    for (const Slot &slot : metrics.slots)
        if (slot.state != SlotState::kQueued)
            return true;
    return false;
}

// A free slot, or the one that has waited longest for its head, which is cut off to make room.
Slot *SlotForNewConnection()
{
    Slot *oldest = nullptr;
    for (Slot &slot : metrics.slots) {
        if (slot.state == SlotState::kFree)
            return &slot;
        if (slot.state == SlotState::kReading && (!oldest || slot.started < oldest->started))
            oldest = &slot;
    }
    Refuse(oldest->fd, "503 Service Unavailable");
    CloseSlot(oldest);
    return oldest;
}

// Takes every pending connection there is room for; the workers only ever make more room.
void AcceptAll()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(metrics.lock);
            if (!HasRoom())
                return; // every slot is being answered; the rest wait in the backlog
        }
        int fd = accept4(metrics.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        std::lock_guard<std::mutex> hold(metrics.lock);
        Slot *slot = SlotForNewConnection();
        slot->fd = fd;
        slot->started = MonotonicSeconds();
        slot->length = 0;
        slot->state = SlotState::kReading;
    }
}

// Reads what the client sent; a complete head goes to the workers.
void ReadHead(Slot *slot)
{
    ssize_t got = recv(slot->fd, slot->head + slot->length, kMaxHeadBytes - slot->length, 0);
    std::lock_guard<std::mutex> hold(metrics.lock);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        CloseSlot(slot);
        return;
    }
    if (got < 0)
        return;
    slot->length += std::size_t(got);
    void *end = memmem(slot->head, slot->length, "\r\n\r\n", 4);
    if (end) {
        slot->length = std::size_t(static_cast<char *>(end) - slot->head) + 4;
        slot->state = SlotState::kQueued;
        metrics.queue.push_back(int(slot - metrics.slots));
        metrics.queued.notify_one();
    } else if (slot->length == kMaxHeadBytes) {
        Refuse(slot->fd, "431 Request Header Fields Too Large");
        CloseSlot(slot);
    }
}

// The front: accepts, gathers heads, and cuts off a client whose head is not in within
// kMetricsHeadTimeout seconds.
void RunFront()
{
    for (;;) {
        pollfd fds[2 + kMetricsMaxConnections];
        int watched[kMetricsMaxConnections];
        int count = 0;
        bool room;
        double next_deadline = MonotonicSeconds() + 60;
        {
            std::lock_guard<std::mutex> hold(metrics.lock);
            if (metrics.stop)
                return;
            double now = MonotonicSeconds();
            room = HasRoom();
            for (Slot &slot : metrics.slots) {
                if (slot.state != SlotState::kReading)
                    continue;
                double deadline = slot.started + kMetricsHeadTimeout;
                if (deadline <= now) {
                    Refuse(slot.fd, "408 Request Timeout");
                    CloseSlot(&slot);
                    continue;
                }
                next_deadline = std::min(next_deadline, deadline);
                watched[count] = int(&slot - metrics.slots);
                fds[2 + count++] = {slot.fd, POLLIN, 0};
            }
        }
        fds[0] = {metrics.wake_fd, POLLIN, 0};
        // While every slot is being answered, new connections wait in the backlog.
        fds[1] = {room ? metrics.listen_fd : -1, POLLIN, 0};
        poll(fds, nfds_t(2 + count), MillisecondsUntil(next_deadline));
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            if (read(metrics.wake_fd, &value, sizeof value) < 0) {
                // Nothing was pending after all.
            }
        }
        for (int i = 0; i < count; i++)
            if (fds[2 + i].revents)
                ReadHead(&metrics.slots[watched[i]]);
        if (fds[1].revents & POLLIN)
            AcceptAll();
    }
}

// A worker: answers complete heads, each on a connection of its own that is then closed.
void RunWorker()
{
    for (;;) {
        Slot *slot;
        {
            std::unique_lock<std::mutex> hold(metrics.lock);
            metrics.queued.wait(hold, [] { return metrics.stop || !metrics.queue.empty(); });
            if (metrics.stop)
                return;
            slot = &metrics.slots[metrics.queue.front()];
            metrics.queue.pop_front();
        }
        HeadStream stream(slot->fd, slot->head, slot->length,
                          MonotonicSeconds() + kMetricsWriteTimeout);
        metrics.responder->Answer(stream);
        shutdown(slot->fd, SHUT_WR);
        {
            std::lock_guard<std::mutex> hold(metrics.lock);
            CloseSlot(slot);
        }
        Wake(); // the front may accept again
    }
}

// Whether the request carries "Authorization: Bearer <token>", compared in constant time.
bool Authorized(const httplib::Request &request)
{
    if (metrics.token_length == 0)
        return true;
    const std::string value = request.get_header_value("Authorization");
    const char *scheme = "Bearer ";
    if (value.size() < 7 || strncasecmp(value.c_str(), scheme, 7) != 0)
        return false;
    return SecretsEqual(value.c_str() + 7, value.size() - 7, metrics.token, metrics.token_length);
}

void ServeMetrics(const httplib::Request &, httplib::Response &response)
{
    DaemonReport report;
    DaemonCounters counters;
    {
        std::lock_guard<std::mutex> hold(metrics.lock);
        report = metrics.report;
        counters = metrics.counters;
    }
    char text[kMetricsTextBytes];
    std::size_t length =
        BuildMetricsText(report, counters, metrics.fault_names, metrics.fault_kinds, text);
    response.set_content(text, length, "text/plain; version=0.0.4; charset=utf-8");
}

// The listening socket on the numeric address, not blocking, so the front never waits in accept.
int Listen(const char *host, int port)
{
    sockaddr_storage address{};
    socklen_t size;
    int family;
    if (std::strchr(host, ':')) {
        auto *six = reinterpret_cast<sockaddr_in6 *>(&address);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(std::uint16_t(port));
        inet_pton(AF_INET6, host, &six->sin6_addr);
        size = sizeof *six;
        family = AF_INET6;
    } else {
        auto *four = reinterpret_cast<sockaddr_in *>(&address);
        four->sin_family = AF_INET;
        four->sin_port = htons(std::uint16_t(port));
        inet_pton(AF_INET, host, &four->sin_addr);
        size = sizeof *four;
        family = AF_INET;
    }
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        listen(fd, kListenBacklog) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

} // namespace

bool MetricsHttpStart(const char *listen, const char *token, const char *const *fault_names,
                      int fault_kinds, char *error, std::size_t error_size)
{
    char host[64];
    int port = 0;
    if (!ParseListenAddress(listen, host, sizeof host, &port)) {
        std::snprintf(error, error_size,
                      "metrics: listen = \"%s\" is not a numeric address and port, such as "
                      "\"127.0.0.1:9101\" or \"[::1]:9101\"",
                      listen);
        return false;
    }
    metrics.listen_fd = Listen(host, port);
    if (metrics.listen_fd < 0) {
        std::snprintf(error, error_size, "metrics: cannot listen on %s: %s", listen,
                      std::strerror(errno));
        return false;
    }
    metrics.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    metrics.fault_names = fault_names;
    metrics.fault_kinds = fault_kinds;
    metrics.report = DaemonReport{};
    metrics.counters = DaemonCounters{};
    metrics.stop = false;
    metrics.queue.clear();
    metrics.token_length = token ? std::strlen(token) : 0;
    std::memcpy(metrics.token, token ? token : "", metrics.token_length + 1);
    metrics.responder = new Responder;
    metrics.responder->set_pre_routing_handler(
        [](const httplib::Request &request, httplib::Response &response) {
            if (Authorized(request))
                return httplib::Server::HandlerResponse::Unhandled;
            response.status = 401;
            response.set_header("WWW-Authenticate", "Bearer realm=\"fuzzyfand\"");
            response.set_content("a bearer token is required\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        });
    metrics.responder->Get("/metrics", ServeMetrics);
    metrics.front = std::thread(RunFront);
    for (std::thread &worker : metrics.workers)
        worker = std::thread(RunWorker);
    return true;
}

void MetricsHttpUpdate(const DaemonReport &report, const DaemonCounters &counters)
{
    if (!metrics.responder)
        return;
    std::lock_guard<std::mutex> hold(metrics.lock);
    metrics.report = report;
    metrics.counters = counters;
}

void MetricsHttpStop()
{
    if (!metrics.responder)
        return;
    {
        std::lock_guard<std::mutex> hold(metrics.lock);
        metrics.stop = true;
    }
    metrics.queued.notify_all();
    Wake();
    metrics.front.join();
    for (std::thread &worker : metrics.workers)
        worker.join();
    for (Slot &slot : metrics.slots)
        if (slot.state != SlotState::kFree)
            CloseSlot(&slot);
    close(metrics.listen_fd);
    close(metrics.wake_fd);
    metrics.listen_fd = metrics.wake_fd = -1;
    ForgetSecret(metrics.token, sizeof metrics.token);
    metrics.token_length = 0;
    delete metrics.responder;
    metrics.responder = nullptr;
}
