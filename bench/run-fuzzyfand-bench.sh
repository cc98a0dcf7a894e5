#!/usr/bin/env bash
# fuzzyfand's figures: the time of one cycle (bench_fuzzyfand), then the running daemon's peak
# resident memory and its wake-ups per period, on a fake hwmon tree in memory (/dev/shm, as
# sysfs is) at a period of 0.1 s for 50 periods.
#
# Usage: bench/run-fuzzyfand-bench.sh [BUILD_DIR] [BENCHMARK OPTION...]
# BUILD_DIR defaults to build/release; the options go to bench_fuzzyfand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
(($# > 0)) && shift
for program in bench/bench_fuzzyfand daemon/fuzzyfand; do
    [[ -x $build/$program ]] || { echo "missing $build/$program; build first" >&2; exit 1; }
done
[[ -d /dev/shm ]] && export TMPDIR=/dev/shm

"$build/bench/bench_fuzzyfand" "$@"

work=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
sensor=$work/devices/s/hwmon/hwmon0
fan=$work/devices/f/hwmon/hwmon1
mkdir -p "$work/class/hwmon" "$sensor" "$fan" "$work/state"
echo sht3x >"$sensor/name"
echo 22222 >"$sensor/temp1_input"
echo 45000 >"$sensor/humidity1_input"
echo pwmfan >"$fan/name"
echo 2 >"$fan/pwm1_enable"
echo 77 >"$fan/pwm1"
ln -s "$sensor" "$work/class/hwmon/hwmon0"
ln -s "$fan" "$work/class/hwmon/hwmon1"
cat >"$work/fuzzyfand.toml" <<TOML
period = 0.1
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
pwm = "pwm1"
map = [[0, 0], [255, 1250]]
TOML
chmod 644 "$work/fuzzyfand.toml"
"$build/daemon/fuzzyfand" --config "$work/fuzzyfand.toml" 2>"$work/log" &
pid=$!
sleep 1
# Wake-ups are the switches the daemon asked for by blocking; preemptions on a busy machine are not.
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status"; }
before=$(switches)
sleep 5
after=$(switches)
peak=$(awk '/^VmHWM/ { print $2, $3 }' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid"
pid=
echo "peak resident memory (VmHWM): $peak"
echo "wake-ups per period: $(awk -v d=$((after - before)) 'BEGIN { printf "%.2f", d / 50 }') ($((after - before)) voluntary context switches in 50 periods)"
