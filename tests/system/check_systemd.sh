#!/usr/bin/env bash
# fuzzyfan's .deb under a real systemd 252 as PID 1: a debootstrap Debian 12 root, cached in the
# build tree, booted with systemd-nspawn, commands run inside through nsenter. The daemon drives
# a fake hwmon tree inside the root through a ReadWritePaths= drop-in. It checks the install with
# the example configuration, a sensor fault in STATUS=, a refused reload, the watchdog, a
# configuration error, --restore of a gone fan, two rooms (fuzzyfand@bathroom and
# fuzzyfand@cellar) beside it, upgrade, removal and purge.
# Usage: check_systemd.sh BUILD_DIR DEB_DIR. Exit status 77 where a tool, root or a boot is
# missing.
set -euo pipefail
build_dir=$1
deb_dir=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LC_ALL=C.UTF-8

# shellcheck source=../support/need-tools.bash
source "$here/../support/need-tools.bash"
# shellcheck source=../support/debian-root.bash
source "$here/../support/debian-root.bash"

fail() {
    echo "FAIL: $*" >&2
    [[ -n ${pid1:-} ]] && inside journalctl -u 'fuzzyfand*' --no-pager -n 40 >&2 2>/dev/null
    exit 1
}
skip() {
    echo "SKIPPED: $*"
    exit 77
}

need_tools debootstrap systemd-nspawn nsenter dpkg-deb flock
[[ $(id -u) -eq 0 ]] || skip "booting a root with systemd-nspawn needs root"
debs=("$deb_dir"/fuzzyfan_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb in $deb_dir"
deb=${debs[0]}
arch=$(dpkg-deb --field "$deb" Architecture)
[[ $arch == "$(dpkg --print-architecture)" ]] || skip "the .deb is for $arch, not this machine"

# The root: systemd, dbus and the package's run-time libraries, made once and copied each run.
state=$build_dir/tests/system
base=$state/bookworm-$arch
root=$state/run-root
mapfile -t depends < <(dpkg-deb --field "$deb" Depends | tr ',' '\n' |
    sed -E 's/\|.*//; s/\(.*\)//; s/[[:space:]]//g' | grep .)
mkdir -p "$state"
started=$SECONDS
{
    flock 9
    # A machine that an earlier run left booted (killed before its trap ran) goes first.
    if [[ -f $state/nspawn.pid ]]; then
        read -r old_nspawn old_init <"$state/nspawn.pid" || true
        if [[ $(tr '\0' ' ' <"/proc/$old_nspawn/cmdline" 2>/dev/null) == *"systemd-nspawn"*" -D $root"* ]]; then
            kill -KILL "$old_nspawn" ${old_init:+"$old_init"} 2>/dev/null || true
            sleep 1
        fi
        rm -f "$state/nspawn.pid"
    fi
    # Skips where debootstrap is missing or refused, and fails where it breaks.
    debian_root_make "$base" "$arch" systemd systemd-sysv dbus "${depends[@]}"
    rm -rf "$root"
    cp -a "$base" "$root"
} 9>"$state/root.lock"
echo "root ready after $((SECONDS - started)) s"

# Boots the root; the trap powers it off, bounded in time, however the test ends.
nspawn_pid=
pid1=
shutdown_machine() {
    [[ -n $nspawn_pid ]] || return 0
    kill -TERM "$nspawn_pid" 2>/dev/null || true
    local i
    for ((i = 0; i < 300; i++)); do
        if ! kill -0 "$nspawn_pid" 2>/dev/null; then
            rm -f "$state/nspawn.pid"
            return 0
        fi
        sleep 0.1
    done
    echo "the machine did not power off within 30 s; killed" >&2
    kill -KILL "$nspawn_pid" 2>/dev/null || true
}
trap shutdown_machine EXIT
trap 'exit 1' INT TERM
systemd-nspawn -b --register=no --keep-unit --quiet --console=passive -D "$root" \
    >"$state/boot.log" 2>&1 &
nspawn_pid=$!
for ((i = 0; i < 300; i++)); do
    kill -0 "$nspawn_pid" 2>/dev/null || skip "systemd-nspawn refused to boot: $(tail -n 5 "$state/boot.log")"
    pid1=$(pgrep -P "$nspawn_pid" -x systemd || true)
    [[ -z $pid1 ]] || break
    sleep 0.1
done
[[ -n $pid1 ]] || skip "no systemd came up under systemd-nspawn: $(tail -n 5 "$state/boot.log")"
echo "$nspawn_pid $pid1" >"$state/nspawn.pid"

# Runs a command in the machine with a clean environment of its own.
inside() {
    nsenter -t "$pid1" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"
}
# Polls a command for up to 60 s, for a loaded machine.
wait_for() {
    local i
    for ((i = 0; i < 600; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
booted() {
    [[ $(inside systemctl is-system-running) == @(running|degraded) ]]
}
wait_for booted || fail "the machine did not finish booting: $(inside systemctl is-system-running)"
echo "booted after $((SECONDS - started)) s"

unit=fuzzyfand.service
prop() {
    inside systemctl show -P "$1" "$unit"
}

# A fake hwmon tree in the root: a sensor and a fan without tach, automatic mode 5 at pwm 77.
fake=/srv/fakesys
sensor=$fake/devices/platform/1-0044/hwmon/hwmon0
fan=$fake/devices/platform/nct6775.656/hwmon/hwmon3
add_device() {
    local dev=$1 entry=$2 name=$3
    mkdir -p "$root$fake/devices/platform/$dev/hwmon/$entry" "$root$fake/class/hwmon"
    echo "$name" >"$root$fake/devices/platform/$dev/hwmon/$entry/name"
    ln -s "../../../$dev" "$root$fake/devices/platform/$dev/hwmon/$entry/device"
    ln -s "../../devices/platform/$dev/hwmon/$entry" "$root$fake/class/hwmon/$entry"
}
add_device 1-0044 hwmon0 sht3x
add_device nct6775.656 hwmon3 nct6775
echo 22222 >"$root$sensor/temp1_input"
echo 45000 >"$root$sensor/humidity1_input"
echo 5 >"$root$fan/pwm2_enable"
echo 77 >"$root$fan/pwm2"
own_settings() {
    [[ $(<"$root$fan/pwm2_enable") == 5 && $(<"$root$fan/pwm2") == 77 ]]
}
controlling() {
    [[ $(<"$root$fan/pwm2_enable") == 1 ]]
}

# 10: installed with the example configuration, whose sht3x and pwmfan this machine lacks, the
# unit is loaded but neither enabled nor started, and the install says why.
cp "$deb" "$root/root/fuzzyfan.deb"
install_log=$(inside dpkg -i /root/fuzzyfan.deb 2>&1) || fail "dpkg -i failed: $install_log"
echo "$install_log"
[[ $(prop LoadState) == loaded && $(prop UnitFileState) == disabled ]] ||
    fail "the unit is $(prop LoadState), $(prop UnitFileState) after an install with the example"
[[ $(prop ActiveState) == inactive && $(prop NRestarts) == 0 ]] ||
    fail "the unit started with the example configuration: $(prop ActiveState)"
[[ $install_log == *"not enabled or started: "*"temperature: "* ]] || fail "the install does not say why: $install_log"

# The administrator's configuration for the fake tree, and a drop-in that lets the daemon write
# it and makes the watchdog quick.
good_config() {
    cat >"$root/etc/fuzzyfan/fuzzyfand.toml" <<EOF
period = 0.5
hwmon_root = "$fake/class/hwmon"
[temperature]
hwmon = "sht3x"
input = "temp1"
[humidity]
hwmon = "sht3x"
input = "humidity1"
[fan]
hwmon = "nct6775"
pwm = "pwm2"
max_pwm = 200
map = [[0, 0], [40, 0], [255, 1500]]
EOF
}
good_config
mkdir -p "$root/etc/systemd/system/$unit.d"
printf '[Service]\nReadWritePaths=%s\nWatchdogSec=5\n' "$fake" >"$root/etc/systemd/system/$unit.d/test.conf"
inside systemctl daemon-reload
inside systemctl enable --now "$unit" 2>/dev/null || fail "the unit does not start on the fake tree"
wait_for controlling || fail "the daemon does not drive the fake fan"
status_reads() {
    [[ $(prop StatusText) == "72.00 F, 45.00 %, "* ]]
}
wait_for status_reads || fail "STATUS= does not show the readings: $(prop StatusText)"

# 9: while the temperature sensor fails, STATUS= names the fault instead of the last reading.
rm "$root$sensor/temp1_input"
status_fault() {
    [[ $(prop StatusText) == "temperature failed, 45.00 %, "*"sensor fault: max_pwm" ]]
}
wait_for status_fault || fail "STATUS= does not follow the sensor fault: $(prop StatusText)"
[[ $(<"$root$fan/pwm2") == 200 ]] || fail "the fan is not at max_pwm during the fault"
echo 22222 >"$root$sensor/temp1_input"
wait_for status_reads || fail "STATUS= does not come back with the sensor: $(prop StatusText)"

# 7: a reload of a file that does not load fails, says why in the journal, and the running
# configuration stays; a good one is then taken.
main_pid=$(prop MainPID)
echo 'bogus_key = 1' >>"$root/etc/fuzzyfan/fuzzyfand.toml"
if inside systemctl reload "$unit" 2>/dev/null; then fail "systemctl reload of a broken file returned 0"; fi
inside journalctl -u "$unit" --no-pager | grep -q 'bogus_key' ||
    fail "the journal does not name the refused key"
[[ $(prop ActiveState) == active && $(prop MainPID) == "$main_pid" ]] ||
    fail "a refused reload disturbed the daemon: $(prop ActiveState), pid $(prop MainPID)"
controlling || fail "a refused reload let the fan go"
good_config
inside systemctl reload "$unit" || fail "systemctl reload of a good file failed"
[[ $(prop MainPID) == "$main_pid" ]] || fail "a reload restarted the daemon"

# The watchdog: a stopped daemon is killed, ExecStopPost gives the fan its own settings back, and
# systemd starts it again.
restarts=$(prop NRestarts)
inside sh -c "kill -STOP $main_pid"
wait_for own_settings || fail "the fan did not get its own settings back after the watchdog"
restarted() {
    [[ $(prop NRestarts) -gt $restarts && $(prop ActiveState) == active && $(prop MainPID) != "$main_pid" ]] &&
        controlling
}
wait_for restarted || fail "the daemon was not restarted after the watchdog: $(prop ActiveState)"
inside journalctl -u "$unit" --no-pager | grep -qi 'watchdog timeout' ||
    fail "the journal does not name the watchdog"

# 6: a configuration error stops the unit instead of restarting it, and status shows the error.
echo 'period = "fast"' >"$root/etc/fuzzyfan/fuzzyfand.toml"
if inside systemctl restart "$unit" 2>/dev/null; then fail "a broken configuration started"; fi
wait_for own_settings || fail "the fan did not get its own settings back"
sleep 5 # more than two RestartSec=2
[[ $(prop ActiveState) == failed && $(prop NRestarts) == 0 && $(prop ExecMainStatus) == 2 ]] ||
    fail "a configuration error restarts: $(prop ActiveState), $(prop NRestarts) restarts"
# systemctl status exits 3 for a failed unit.
status_text=$(inside systemctl status "$unit" --no-pager -n 20 2>&1 || true)
[[ $status_text == *"fuzzyfand.toml:1: period: "* ]] || fail "systemctl status does not show the error: $status_text"
good_config
inside systemctl reset-failed "$unit"
inside systemctl start "$unit" || fail "the unit does not start again"
wait_for controlling || fail "the daemon does not drive the fan again"

# 8: --restore, with nothing saved for a fan whose device is gone, is not an error.
sed -e 's/nct6775/gone/' -e "2a state_dir = \"/run/fuzzyfan-gone\"" \
    "$root/etc/fuzzyfan/fuzzyfand.toml" >"$root/root/gone.toml"
inside fuzzyfand --config /root/gone.toml --restore || fail "--restore of a gone fan with nothing saved exited $?"

# Two rooms beside the plain unit, each reading /etc/fuzzyfan/NAME.toml and driving a fan of
# its own with its settings in /run/fuzzyfan-NAME.
# shellcheck source=rooms.bash
source "$here/rooms.bash"
start_rooms

# 10: an upgrade restarts the unit and the rooms, removal stops them and gives the fans back,
# purge forgets them.
main_pid=$(prop MainPID)
room_pids=("$(room_prop bathroom MainPID)" "$(room_prop cellar MainPID)")
inside dpkg -i /root/fuzzyfan.deb >/dev/null 2>&1 || fail "the upgrade failed"
new_pid() {
    [[ $(prop ActiveState) == active && $(prop MainPID) != "$main_pid" && $(prop MainPID) != 0 ]]
}
wait_for new_pid || fail "the upgrade did not restart the unit"
wait_for controlling || fail "the daemon does not drive the fan after the upgrade"
[[ $(prop UnitFileState) == enabled ]] || fail "the upgrade did not keep the unit enabled"
rooms_restarted() {
    [[ $(room_prop bathroom MainPID) != "${room_pids[0]}" && $(room_prop cellar MainPID) != "${room_pids[1]}" ]] &&
        room_drives bathroom && room_drives cellar
}
wait_for rooms_restarted || fail "the upgrade did not restart the rooms"
inside dpkg -r fuzzyfan >/dev/null 2>&1 || fail "dpkg -r failed"
[[ $(prop ActiveState) != active ]] || fail "removal left the daemon running"
own_settings || fail "removal did not give the fan its own settings back"
for room in bathroom cellar; do
    [[ $(room_prop "$room" ActiveState) != active ]] || fail "removal left fuzzyfand@$room running"
    room_own_settings "$room" || fail "removal did not give $room's fan its own settings back"
done
[[ -f $root/etc/fuzzyfan/fuzzyfand.toml ]] || fail "removal took the configuration"
[[ $(prop LoadState) == masked ]] || fail "the removed unit is $(prop LoadState), not masked"
[[ -d $root/var/lib/fuzzyfan ]] || fail "the unit's StateDirectory was never made"
# The rooms' files are the administrator's, whom a purge leaves them to.
rm "$root/etc/fuzzyfan/bathroom.toml" "$root/etc/fuzzyfan/cellar.toml"
inside dpkg -P fuzzyfan >/dev/null 2>&1 || fail "dpkg -P failed"
for path in /etc/fuzzyfan /var/lib/fuzzyfan /etc/systemd/system/multi-user.target.wants/$unit \
    /etc/systemd/system/multi-user.target.wants/fuzzyfand@bathroom.service \
    /var/lib/systemd/deb-systemd-helper-enabled/$unit.dsh-also /etc/systemd/system/$unit; do
    [[ ! -e $root$path && ! -L $root$path ]] || fail "purge left $path"
done
[[ $(prop LoadState) == not-found ]] || fail "the purged unit is $(prop LoadState)"
inside test ! -e /run/fuzzyfan-bathroom || fail "purge left /run/fuzzyfan-bathroom"

# 10: a first install onto a configuration that describes the machine enables and starts it.
mkdir -p "$root/etc/fuzzyfan"
good_config
inside dpkg --force-confold -i /root/fuzzyfan.deb >/dev/null 2>&1 || fail "the install onto a good configuration failed"
[[ $(prop UnitFileState) == enabled && $(prop ActiveState) == active ]] ||
    fail "the install onto a good configuration left the unit $(prop UnitFileState), $(prop ActiveState)"
wait_for controlling || fail "the daemon does not drive the fan after the install"
echo "passed after $((SECONDS - started)) s"
