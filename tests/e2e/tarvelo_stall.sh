#!/usr/bin/env bash
# Keys typed while TARVELO is stopped (as by Ctrl+Z, then fg): on a private Xvfb display the
# program is stopped with SIGSTOP, 50 cursor right, 200 x and 30 cursor up are pressed through
# XTEST (300 console bytes, more than the graphics library's queue of 256 holds), and after
# SIGCONT the window must settle on tarvelo_render's frame for all of those keys: none lost,
# none misread. A q typed the same way then ends the program with status 0.
#
# Usage: tarvelo_stall.sh TARVELO TARVELO_RENDER XVFB_SESSION WORKDIR
set -euo pipefail

tarvelo=$1 render=$2
source "$3"
need_tools Xvfb xdotool import compare
work=$4
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "${BASH_SOURCE[0]}")/tarvelo_session.bash"

cleanup() {
    [[ -z $TARVELO_PID ]] || kill -CONT "$TARVELO_PID" 2>/dev/null || true
    stop_tarvelo
    stop_xvfb
}
trap cleanup EXIT

start_xvfb "$work/xvfb.log" || fail "cannot start Xvfb"
start_tarvelo
DISPLAY=$XVFB_DISPLAY xdotool mousemove --window "$WINDOW" 320 240
DISPLAY=$XVFB_DISPLAY timeout 5 xdotool windowfocus --sync "$WINDOW" ||
    fail "window $WINDOW did not get the input focus"
"$render" "$work/start.png" || fail "tarvelo_render failed"
wait_for_screenshot "$XVFB_DISPLAY" "$WINDOW" "$work/start.png" "$work/start.shot.png" \
    "$TARVELO_PID" || fail "the first frame is not tarvelo_render's ($LAST_AE pixels)"

keys=()
for ((i = 0; i < 50; i++)); do keys+=(Right); done
for ((i = 0; i < 200; i++)); do keys+=(x); done
for ((i = 0; i < 30; i++)); do keys+=(Up); done
kill -STOP "$TARVELO_PID"
DISPLAY=$XVFB_DISPLAY xdotool key --delay 0 "${keys[@]}"
kill -CONT "$TARVELO_PID"

"$render" "$work/stall.png" right*50 x*200 up*30 || fail "tarvelo_render failed"
wait_for_screenshot "$XVFB_DISPLAY" "$WINDOW" "$work/stall.png" "$work/stall.shot.png" \
    "$TARVELO_PID" ||
    fail "after 50 right, 200 x and 30 up typed while stopped the window differs from" \
        "tarvelo_render's frame for them ($LAST_AE pixels); see $work"
echo "ok: 280 keys typed while the program was stopped all took effect"

kill -STOP "$TARVELO_PID"
DISPLAY=$XVFB_DISPLAY xdotool key --delay 0 x q
kill -CONT "$TARVELO_PID"
wait_for_exit "$TARVELO_PID" 10 || fail "tarvelo still runs 10 s after q"
((EXIT_STATUS == 0)) || fail "q ended tarvelo with status $EXIT_STATUS, not 0"
echo "ok: q ends the program with status 0"
