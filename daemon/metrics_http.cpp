// /metrics over cpp-httplib: one listening thread with one worker, reading a snapshot that
// the control loop replaces every cycle.
#include "metrics_http.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <httplib.h>
#include <mutex>
#include <thread>

#include "metrics_text.h"

namespace
{

// The lock guards report and counters only; fault_names and fault_kinds are set before the thread
// starts and read without it. A null server means nothing is being served.
struct MetricsServer {
    httplib::Server *server;
    std::thread thread;
    std::mutex lock;
    DaemonReport report;
    DaemonCounters counters;
    // Kept as the caller's pointer, not copied, so the array must outlive the server.
    const char *const *fault_names;
    int fault_kinds;
};

MetricsServer metrics;

} // namespace

bool MetricsHttpStart(const char *listen, const char *const *fault_names, int fault_kinds,
                      char *error, std::size_t error_size)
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
    metrics.fault_names = fault_names;
    metrics.fault_kinds = fault_kinds;
    metrics.report = DaemonReport{};
    metrics.counters = DaemonCounters{};
    metrics.server = new httplib::Server;
    // A single worker answers connections one after another; the server owns the pool returned
    // here.
    metrics.server->new_task_queue = [] { return new httplib::ThreadPool(1); };
    // With one worker, a stalled client holds up the next scrape, so each wait on a socket is
    // limited to 5 seconds.
    metrics.server->set_read_timeout(5, 0);
    metrics.server->set_write_timeout(5, 0);
    metrics.server->Get("/metrics", [](const httplib::Request &, httplib::Response &response) {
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
    });
    // Binding on the caller's thread lets a failure come back as the return value; only the accept
    // loop runs on the new thread.
    if (!metrics.server->bind_to_port(host, port)) {
        std::snprintf(error, error_size, "metrics: cannot listen on %s: %s", listen,
                      std::strerror(errno));
        delete metrics.server;
        metrics.server = nullptr;
        return false;
    }
    metrics.thread = std::thread([] { metrics.server->listen_after_bind(); });
    return true;
}

void MetricsHttpUpdate(const DaemonReport &report, const DaemonCounters &counters)
{
    if (!metrics.server)
        return;
    // Both copies happen under one lock, so a scrape cannot pair one cycle's report with another's
    // counters.
    std::lock_guard<std::mutex> hold(metrics.lock);
    metrics.report = report;
    metrics.counters = counters;
}

void MetricsHttpStop()
{
    if (!metrics.server)
        return;
    // Stopping makes listen_after_bind return, which lets the join finish; the server is deleted
    // only after that because the thread still uses it.
    metrics.server->stop();
    if (metrics.thread.joinable())
        metrics.thread.join();
    delete metrics.server;
    metrics.server = nullptr;
}
