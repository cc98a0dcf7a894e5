#!/usr/bin/env bash
# Runs inside a Debian root of the package's architecture (under qemu-user): installs the
# package as a user would, then runs QUENDIS, fuzzyfan-export, fuzzyfand --once and a short
# daemon run with the simulated fan on a fake hwmon tree shaped like the README's bathroom
# example on a Raspberry Pi, with /metrics from the daemon's home module.
#
# Usage: in_root.sh DIR, where DIR holds the package (fuzzyfan_*.deb), fan_sim built for the
# root, expected-once.txt (the --once line) and settle-rpm.txt (the speed the fan must reach);
# the outputs are written there for the caller to compare.
set -euo pipefail
dir=$1
cd "$dir"

fail() {
    echo "FAIL (in the root): $*" >&2
    exit 1
}

# The package installs with apt, from the root's own packages and without the network.
dpkg-query -W fuzzyfan >/dev/null 2>&1 && dpkg --purge fuzzyfan >/dev/null
debs=(fuzzyfan_*.deb)
apt-get install -y -q --no-install-recommends -o Acquire::Retries=0 "./${debs[0]}" >apt.log 2>&1 ||
    { cat apt.log >&2; fail "apt-get install ./${debs[0]} failed"; }
[[ $(dpkg-query -W -f='${Status}' fuzzyfan) == "install ok installed" ]] || fail "fuzzyfan is not installed"

quendis >quendis.txt || fail "quendis exited with status $?"
for format in fll fcl fis; do
    fuzzyfan-export --format "$format" >"export.$format" || fail "fuzzyfan-export --format $format failed"
done

# The README's example: an SHT3x at 1-0044 on I2C bus 1 and a fan on pwm-fan, here with a tach
# that the simulated fan turns, and decoys of the same names elsewhere.
sys=$dir/sys
rm -rf "$sys"
add_device() { # number name device: makes hwmonN for the device, prints its folder
    local hwmon=$sys/devices/platform/$3/hwmon/hwmon$1
    mkdir -p "$hwmon" "$sys/class/hwmon"
    echo "$2" >"$hwmon/name"
    ln -s "../../../$3" "$hwmon/device"
    ln -s "../../devices/platform/$3/hwmon/hwmon$1" "$sys/class/hwmon/hwmon$1"
    echo "$hwmon"
}
decoy=$(add_device 0 sht3x 1-0045)
echo 20000 >"$decoy/temp1_input"
echo 90000 >"$decoy/humidity1_input"
sensor=$(add_device 2 sht3x 1-0044)
echo 35000 >"$sensor/temp1_input" # 35 C is 95 F exactly
echo 45000 >"$sensor/humidity1_input"
fan=$(add_device 1 pwmfan pwm-fan)
own_enable=2 own_pwm=77
echo $own_enable >"$fan/pwm1_enable"
echo $own_pwm >"$fan/pwm1"
echo 0 >"$fan/fan1_input"
mkdir -p "$sys/state" "$sys/lib"
cat >fuzzyfand.toml <<EOF
period = 0.2
hwmon_root = "$sys/class/hwmon"
state_dir = "$sys/state"
calibration_dir = "$sys/lib"

[temperature]
hwmon = "sht3x"
device = "1-0044"
input = "temp1"

[humidity]
hwmon = "sht3x"
device = "1-0044"
input = "humidity1"

[fan]
hwmon = "pwmfan"
pwm = "pwm1"
tach = "fan1"
start_pwm = 90
EOF

fuzzyfand --config fuzzyfand.toml --check-config >check.log 2>&1 || { cat check.log >&2; fail "--check-config failed"; }
fuzzyfand --config fuzzyfand.toml --once >once.txt 2>once.err || { cat once.err >&2; fail "--once failed"; }
cmp -s once.txt expected-once.txt || fail "--once printed '$(cat once.txt)', expected '$(cat expected-once.txt)'"
[[ $(cat "$fan/pwm1_enable") == "$own_enable" && $(cat "$fan/pwm1") == "$own_pwm" ]] ||
    fail "--once touched the fan"

# The daemon drives the simulated fan until its tach stays within 2 % of the target for 2 s,
# serving /metrics through its home module (the root has a network of its own, loopback only).
target=$(cat settle-rpm.txt)
cp fuzzyfand.toml daemon.toml
printf '\n[metrics]\nlisten = "127.0.0.1:9101"\n' >>daemon.toml
./fan_sim "$fan" pwm1 fan1 >sim.log 2>&1 &
sim=$!
fuzzyfand --config daemon.toml >daemon.out 2>daemon.err &
daemon=$!
start=$(date +%s.%N) inside_since=
while :; do
    now=$(date +%s.%N)
    rpm=$(cat "$fan/fan1_input" 2>/dev/null || echo 0)
    if awk -v r="${rpm:-0}" -v t="$target" 'BEGIN { exit !(r >= 0.98 * t && r <= 1.02 * t) }'; then
        inside_since=${inside_since:-$now}
        awk -v a="$inside_since" -v b="$now" 'BEGIN { exit !(b - a >= 2) }' && break
    else
        inside_since=
    fi
    kill -0 $daemon 2>/dev/null || { cat daemon.err >&2; fail "the daemon ended"; }
    awk -v a="$start" -v b="$now" 'BEGIN { exit !(b - a < 40) }' ||
        { cat daemon.err >&2; fail "the fan is at $rpm rpm after 40 s, target $target"; }
    sleep 0.1
done
awk -v a="$start" -v b="$inside_since" 'BEGIN { printf "settled within 2 %% of the target after %.1f s\n", b - a }' |
    tee settle.txt
# /metrics through bash's own TCP, as the root has no HTTP client.
metrics() {
    exec 3<>/dev/tcp/127.0.0.1/9101 || return 1
    printf 'GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
    cat <&3 >metrics.txt
    exec 3<&-
}
metrics || { cat daemon.err >&2; fail "/metrics did not answer"; }
awk -v t="$target" '$1 == "fuzzyfan_target_rpm" { found = 1; d = $2 - t; if (d < -0.005 || d > 0.005) exit 1 }
    END { exit !found }' metrics.txt || fail "/metrics does not give the target $target: $(grep target_rpm metrics.txt)"
kill -TERM $daemon
for ((i = 0; i < 100; i++)); do
    kill -0 $daemon 2>/dev/null || break
    sleep 0.1
done
kill -0 $daemon 2>/dev/null && fail "the daemon still runs 10 s after SIGTERM"
status=0
wait $daemon || status=$?
kill $sim
[[ $status -eq 0 ]] || { cat daemon.err >&2; fail "the daemon exited with status $status on SIGTERM"; }
[[ $(cat "$fan/pwm1_enable") == "$own_enable" && $(cat "$fan/pwm1") == "$own_pwm" ]] ||
    fail "the fan's own settings were not put back: enable $(cat "$fan/pwm1_enable"), pwm $(cat "$fan/pwm1")"
grep -q 'sht3x' daemon.err || fail "the start line does not name the sensor: $(cat daemon.err)"
echo "in the root: installed, ran and restored the fan"
