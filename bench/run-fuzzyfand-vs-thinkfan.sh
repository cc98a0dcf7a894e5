#!/usr/bin/env bash
# fuzzyfand and Debian's thinkfan side by side on one fake hwmon tree in memory (/dev/shm, as
# sysfs is), both at a period of 2 s for a measured time: wake-ups per period, CPU per hour,
# resident memory, and system calls per cycle, each daemon driving a fan of its own.
#
# Usage: bench/run-fuzzyfand-vs-thinkfan.sh [BUILD_DIR] [SECONDS]
# BUILD_DIR defaults to build/release, SECONDS (the measured time) to 180. Needs root (thinkfan
# runs in a private mount namespace with its own /run for its pid file), thinkfan, strace,
# unshare and a C compiler for the wrapper (sysfs_write_shim.c) that gives thinkfan's writes
# sysfs's behaviour on the fake tree; the wrapper's own ftruncate calls are left out of the count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
seconds=${2:-180}
period=2
[[ -x $build/daemon/fuzzyfand ]] || { echo "missing $build/daemon/fuzzyfand; build first" >&2; exit 1; }
for tool in thinkfan strace unshare cc; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null || {
        echo "needs $tool: apt-get install --no-install-recommends thinkfan strace util-linux gcc" >&2
        exit 1
    }
done
((EUID == 0)) || { echo "needs root: thinkfan runs in a private mount namespace" >&2; exit 1; }
thinkfan=$(PATH=$PATH:/usr/sbin command -v thinkfan)
[[ -d /dev/shm ]] && export TMPDIR=/dev/shm

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
# One sensor device and two fan devices, linked from class/hwmon as the kernel does.
device() { # NAME NUMBER DEVICE
    local dir=$work/devices/$3/hwmon/hwmon$2
    mkdir -p "$dir" "$work/class/hwmon"
    echo "$1" >"$dir/name"
    ln -s "../../../$3" "$dir/device"
    ln -s "$dir" "$work/class/hwmon/hwmon$2"
    echo "$dir"
}
sensor=$(device sht3x 0 1-0044)
echo 22222 >"$sensor/temp1_input"
echo 45000 >"$sensor/humidity1_input"
for number in 1 2; do
    fan=$(device pwmfan "$number" "pwm-fan.$number")
    echo 2 >"$fan/pwm1_enable"
    echo 77 >"$fan/pwm1"
done
mkdir -p "$work/state"
cat >"$work/fuzzyfand.toml" <<TOML
period = $period
hwmon_root = "$work/class/hwmon"
state_dir = "$work/state"
[temperature]
hwmon = "sht3x"
input = "temp1"
[humidity]
hwmon = "sht3x"
input = "humidity1"
[fan]
hwmon = "pwmfan"
device = "pwm-fan.1"
pwm = "pwm1"
map = [[0, 0], [255, 1250]]
TOML
chmod 644 "$work/fuzzyfand.toml"
cat >"$work/thinkfan.yaml" <<YAML
sensors:
  - hwmon: $sensor/temp1_input
fans:
  - hwmon: $work/class/hwmon/hwmon2/pwm1
levels:
  - [0, 0, 20]
  - [128, 18, 30]
  - [255, 28, 255]
YAML

cc -shared -fPIC -O2 -o "$work/shim.so" "$root/bench/sysfs_write_shim.c" -ldl
"$build/daemon/fuzzyfand" --config "$work/fuzzyfand.toml" 2>"$work/fuzzyfand.log" &
pids+=($!)
# thinkfan writes its pid file to /run, which a tmpfs of its own namespace takes.
unshare -m sh -c "mount -t tmpfs tmpfs /run && exec env LD_PRELOAD='$work/shim.so' \
    FAKE_SYSFS_ROOT='$work' '$thinkfan' -n -q -s $period -c '$work/thinkfan.yaml'" \
    2>"$work/thinkfan.log" &
pids+=($!)
sleep 3
for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || { echo "a daemon did not start:" >&2; cat "$work"/*.log >&2; exit 1; }
done
names=(fuzzyfand thinkfan)

# On-CPU time in ns (schedstat, exact), utime+stime in clock ticks, and voluntary switches.
cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }
declare -A ns0 t0 s0
for pid in "${pids[@]}"; do ns0[$pid]=$(cpu_ns "$pid"); t0[$pid]=$(ticks "$pid"); s0[$pid]=$(switches "$pid"); done
load=$(cut -d' ' -f1-3 /proc/loadavg)
sleep "$seconds"
periods=$(awk -v s="$seconds" -v p=$period 'BEGIN { print s / p }')
hz=$(getconf CLK_TCK)
echo "measured for $seconds s ($periods periods of $period s); load average at the start $load, at the end $(cut -d' ' -f1-3 /proc/loadavg)"
for i in 0 1; do
    pid=${pids[$i]}
    ns=$(($(cpu_ns "$pid") - ns0[$pid]))
    ticks_used=$(($(ticks "$pid") - t0[$pid]))
    woke=$(($(switches "$pid") - s0[$pid]))
    rss=$(awk '/^VmRSS/ { print $2, $3 }' "/proc/$pid/status")
    awk -v n="${names[$i]}" -v ns="$ns" -v t="$ticks_used" -v hz="$hz" -v s="$seconds" \
        -v w="$woke" -v p="$periods" -v rss="$rss" 'BEGIN {
        printf "%-9s wake-ups per period %.2f, CPU per hour %.3f s (utime+stime %.2f s), VmRSS %s\n",
            n, w / p, ns / 1e9 * 3600 / s, t / hz * 3600 / s, rss }'
done
# System calls per cycle: strace counts each daemon's calls over 10 periods (after the timing).
trace=$((${TRACE_PERIODS:-10} * period))
for i in 0 1; do
    timeout -s INT "$trace" strace -c -f -p "${pids[$i]}" -o "$work/strace.$i" 2>/dev/null || true
done
for i in 0 1; do
    awk -v n="${names[$i]}" -v c=$((trace / period)) '
        $NF == "total" { total = $4; next }
        $NF != "ftruncate" && /^[ ]*[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+/ { calls[$NF] = $4 }
        $NF == "ftruncate" { total -= $4 }
        END { printf "%-9s system calls per cycle %.1f:", n, total / c
              for (name in calls) printf " %s %.1f", name, calls[name] / c; print "" }' "$work/strace.$i"
done
