// Prometheus's text exposition format for /metrics: the inputs, the target, the fan's pwm and
// measured rpm, whether each sensor reads, the mode, the faults in force as a labelled gauge, and
// the counters.
#ifndef DAEMON_METRICS_TEXT_H
#define DAEMON_METRICS_TEXT_H

#include <cstddef>

#include "daemon_report.h"

constexpr std::size_t kMetricsTextBytes = 8192;

// Writes the text into out (kMetricsTextBytes); returns its length, or 0 when it did not fit.
// fault_names lists every fault the daemon knows, each shown as fuzzyfan_fault{fault=...},
// 1 for each one in report.faults and 0 for the others. A value that does not exist, such as the
// reading of a failed sensor, is left out, and fuzzyfan_sensor_up{sensor=...} 0 says why.
std::size_t BuildMetricsText(const DaemonReport &report, const DaemonCounters &counters,
                             const char *const *fault_names, int fault_kinds, char *out);

#endif
