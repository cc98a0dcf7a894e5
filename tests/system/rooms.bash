# Two rooms under the booted machine's systemd, sourced by check_systemd.sh with its machine up
# and fuzzyfand.service driving its fan: fuzzyfand@bathroom and fuzzyfand@cellar, each on a fake
# fan of its own with its settings in /run/fuzzyfan-NAME, started, reloaded, killed, broken and
# stopped, each time with the other room and the plain unit driving on. Leaves both running.
# shellcheck shell=bash disable=SC2154 # root, fake, unit, inside, prop, fail come from the caller

# Each room's fan: its chip, device, pwm attribute and own settings (mode and pwm).
declare -A room_chip=([bathroom]=it8728 [cellar]=f71882fg)
declare -A room_dev=([bathroom]=it87.2608 [cellar]=f71882fg.2560)
declare -A room_pwm=([bathroom]=pwm1 [cellar]=pwm3)
declare -A room_own=([bathroom]="2 99" [cellar]="3 66")
declare -A room_entry=([bathroom]=hwmon4 [cellar]=hwmon5)

room_prop() {
    inside systemctl show -P "$2" "fuzzyfand@$1.service"
}
room_fan() {
    echo "$root$fake/devices/platform/${room_dev[$1]}/hwmon/${room_entry[$1]}"
}
room_drives() {
    [[ $(<"$(room_fan "$1")/${room_pwm[$1]}_enable") == 1 ]]
}
room_own_settings() {
    local fan
    fan=$(room_fan "$1")
    [[ "$(<"$fan/${room_pwm[$1]}_enable") $(<"$fan/${room_pwm[$1]}")" == "${room_own[$1]}" ]]
}
# The room's state file as the machine sees it: its /run is its own, not the root's folder.
room_state_file() {
    echo "/run/fuzzyfan-$1/hwmon-${room_chip[$1]}-${room_dev[$1]}-${room_pwm[$1]}.state"
}
room_state() {
    inside cat "$(room_state_file "$1")" 2>/dev/null
}
# The room's configuration: the plain unit's sensor, its own fan, no state_dir of its own.
room_config() {
    cat >"$root/etc/fuzzyfan/$1.toml" <<EOF2
period = 0.5
hwmon_root = "$fake/class/hwmon"
[temperature]
hwmon = "sht3x"
input = "temp1"
[humidity]
hwmon = "sht3x"
input = "humidity1"
[fan]
hwmon = "${room_chip[$1]}"
pwm = "${room_pwm[$1]}"
max_pwm = 180
map = [[0, 0], [40, 0], [255, 1500]]
EOF2
}
# Both rooms active and driving their fans, and the plain unit its own.
rooms_drive_on() {
    [[ $(room_prop bathroom ActiveState) == active && $(room_prop cellar ActiveState) == active ]] &&
        room_drives bathroom && room_drives cellar && controlling && [[ $(prop ActiveState) == active ]]
}

# Whether room $1 has restarted more than $2 times, no longer as pid $3, and all drive on.
room_restarted() {
    [[ $(room_prop "$1" NRestarts) -gt $2 && $(room_prop "$1" MainPID) != "$3" ]] && rooms_drive_on
}

start_rooms() {
    local room own
    for room in bathroom cellar; do
        add_device "${room_dev[$room]}" "${room_entry[$room]}" "${room_chip[$room]}"
        read -r -a own <<<"${room_own[$room]}"
        echo "${own[0]}" >"$(room_fan "$room")/${room_pwm[$room]}_enable"
        echo "${own[1]}" >"$(room_fan "$room")/${room_pwm[$room]}"
        room_config "$room"
    done
    mkdir -p "$root/etc/systemd/system/fuzzyfand@.service.d"
    printf '[Service]\nReadWritePaths=%s\n' "$fake" >"$root/etc/systemd/system/fuzzyfand@.service.d/test.conf"
    inside systemctl daemon-reload
    inside systemctl enable --now fuzzyfand@bathroom fuzzyfand@cellar 2>/dev/null ||
        fail "the rooms do not start"
    wait_for rooms_drive_on || fail "the rooms do not drive their fans"
    for room in bathroom cellar; do
        [[ -n $(room_state "$room") && -d $root/var/lib/fuzzyfan/$room ]] ||
            fail "$room has no state file in /run/fuzzyfan-$room or no /var/lib/fuzzyfan/$room"
        [[ $(room_prop "$room" StatusText) == "72.00 F, 45.00 %, "* ]] ||
            fail "$room's STATUS= does not show the readings: $(room_prop "$room" StatusText)"
        [[ $(room_state "$room" | grep -c .) == 3 && $(room_state "$room" | grep path=) == \
            "path=$fake/devices/platform/${room_dev[$room]}/hwmon/${room_entry[$room]}/${room_pwm[$room]}" ]] ||
            fail "$room's state file is not its own fan's: $(room_state "$room")"
        local pid
        pid=$(room_prop "$room" MainPID)
        inside systemctl reload "fuzzyfand@$room" || fail "systemctl reload fuzzyfand@$room failed"
        [[ $(room_prop "$room" MainPID) == "$pid" ]] || fail "a reload restarted $room"
    done
    [[ $(inside systemctl is-enabled fuzzyfand@bathroom) == enabled ]] || fail "fuzzyfand@bathroom is not enabled"

    # A configuration error in the cellar: its reload and restart fail, its fan gets its own
    # settings, and it waits for the administrator while the bathroom drives on.
    local bath_pid
    bath_pid=$(room_prop bathroom MainPID)
    echo 'period = "fast"' >"$root/etc/fuzzyfan/cellar.toml"
    if inside systemctl reload fuzzyfand@cellar 2>/dev/null; then fail "the cellar reloaded a broken file"; fi
    if inside systemctl restart fuzzyfand@cellar 2>/dev/null; then fail "the cellar started on a broken file"; fi
    wait_for room_own_settings cellar || fail "the broken cellar's fan did not get its own settings back"
    [[ $(room_prop cellar ActiveState) == failed && $(room_prop cellar ExecMainStatus) == 2 ]] ||
        fail "the broken cellar is $(room_prop cellar ActiveState), status $(room_prop cellar ExecMainStatus)"
    if ! [[ $(room_prop bathroom MainPID) == "$bath_pid" ]] || ! room_drives bathroom || ! controlling; then
        fail "the cellar's error disturbed the bathroom or the plain unit"
    fi
    room_config cellar
    inside systemctl reset-failed fuzzyfand@cellar
    inside systemctl start fuzzyfand@cellar || fail "the cellar does not start again"
    wait_for rooms_drive_on || fail "the cellar does not drive its fan again"

    # The bathroom killed: its ExecStopPost restores its fan and systemd restarts it; the cellar
    # runs on. Stopped: its fan gets its own settings back, and the cellar runs on.
    local cellar_pid restarts
    cellar_pid=$(room_prop cellar MainPID)
    restarts=$(room_prop bathroom NRestarts)
    inside sh -c "kill -KILL $bath_pid"
    wait_for room_restarted bathroom "$restarts" "$bath_pid" || fail "the killed bathroom was not restarted"
    inside journalctl -u fuzzyfand@bathroom --no-pager | grep -q "fan .*${room_pwm[bathroom]} restored" ||
        fail "the killed bathroom's ExecStopPost did not restore its fan"
    inside systemctl stop fuzzyfand@bathroom
    room_own_settings bathroom || fail "the stopped bathroom's fan does not have its own settings"
    [[ -z $(room_state bathroom) ]] || fail "the stopped bathroom left its state file"
    if ! [[ $(room_prop cellar MainPID) == "$cellar_pid" ]] || ! room_drives cellar; then
        fail "the bathroom's stop disturbed the cellar"
    fi

    # The plain unit stopped: the rooms' settings, beside /run/fuzzyfan, stay with them.
    inside systemctl stop "$unit"
    own_settings || fail "the stopped plain unit's fan does not have its own settings"
    [[ -n $(room_state cellar) && $(room_prop cellar MainPID) == "$cellar_pid" ]] ||
        fail "stopping fuzzyfand.service took the cellar's state file or the cellar"
    inside systemctl start "$unit" fuzzyfand@bathroom || fail "the plain unit or the bathroom does not start again"
    wait_for rooms_drive_on || fail "the plain unit and the rooms do not drive their fans again"
}
