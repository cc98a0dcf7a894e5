#!/usr/bin/env bash
# Quitting under load: SESSIONS private Xvfb displays at once, each kept busy by a client that
# reads its whole screen back over and over, each starting TARVELO ROUNDS times and pressing
# arrow keys and q until it ends. Every run must end with status 0 and print nothing.
#
# Usage: tarvelo_quit_stress.sh TARVELO XVFB_SESSION WORKDIR SESSIONS ROUNDS
set -euo pipefail

tarvelo=$1
source "$2"
need_tools Xvfb xdotool import
work=$3/quit-stress sessions=$4 rounds=$5
rm -rf "$work"
mkdir -p "$work"
unset SDL_VIDEODRIVER
asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# One display: the load, then the rounds; the first failure is written to $work/N.fail.
run_session() {
    local n=$1 round pid status keys
    busy=
    local out=$work/$n.out
    start_xvfb "$work/$n.xvfb.log" || { echo "cannot start Xvfb" >"$work/$n.fail"; return; }
    trap 'if [[ -n $busy ]]; then kill "$busy" 2>/dev/null || true; fi; stop_xvfb' EXIT
    (while :; do
        DISPLAY=$XVFB_DISPLAY import -silent -window root gray:- >/dev/null 2>&1 || sleep 0.01
    done) &
    busy=$!
    # Without a window manager the keys go to the window under the pointer: the centre,
    # where the window opens.
    DISPLAY=$XVFB_DISPLAY xdotool mousemove 512 384
    for ((round = 1; round <= rounds; round++)); do
        (cd "$work" && exec env DISPLAY="$XVFB_DISPLAY" ASAN_OPTIONS="$asan_options" \
            "$tarvelo" </dev/null >"$out" 2>&1) &
        pid=$!
        # Keys sent before the window is there go to the root window and are lost; one
        # xdotool sends them all, as a new client every few milliseconds is a load of its own.
        while is_running "$pid"; do
            DISPLAY=$XVFB_DISPLAY xdotool "${key_presses[@]}" 2>/dev/null &
            keys=$!
            while is_running "$pid" && is_running "$keys"; do sleep 0.01; done
            kill "$keys" 2>/dev/null || true
            wait "$keys" 2>/dev/null || true
        done
        status=0
        wait "$pid" || status=$?
        if ((status != 0)) || [[ -s $out ]]; then
            {
                echo "round $round on display $XVFB_DISPLAY ended with status $status"
                cat "$out"
            } >"$work/$n.fail"
            return
        fi
    done
}

# Two seconds of arrow keys and q, every 20 ms.
key_presses=()
for ((i = 0; i < 100; i++)); do key_presses+=(key --delay 1 Up Right q sleep 0.02); done

started=$SECONDS
pids=()
for ((n = 1; n <= sessions; n++)); do
    (run_session "$n") &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

failed=0
for ((n = 1; n <= sessions; n++)); do
    if [[ -s $work/$n.fail ]]; then
        echo "FAIL: $(cat "$work/$n.fail")" >&2
        failed=1
    fi
done
((failed == 0)) || exit 1
echo "ok: $((sessions * rounds)) runs quit with status 0 and no output in $((SECONDS - started)) s"
