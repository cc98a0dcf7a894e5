#!/usr/bin/env bash
# TARVELO's figures: one key on the in-memory screen, one full-screen present of the window on
# a private Xvfb display, and the resident memory of the running program in that display.
#
# Usage: bench/run-tarvelo-bench.sh [BUILD_DIR] [BENCHMARK OPTION...]
# BUILD_DIR defaults to build/release; the options go to both benchmark programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
(($# > 0)) && shift
source "$root/tests/support/xvfb-session.bash"

for program in bench/bench_tarvelo bench/bench_tarvelo_window display/tarvelo; do
    [[ -x $build/$program ]] || { echo "missing $build/$program; build first" >&2; exit 1; }
done
unset SDL_VIDEODRIVER

TARVELO_PID=
work=$(mktemp -d)
cleanup() {
    if [[ -n $TARVELO_PID ]] && is_running "$TARVELO_PID"; then
        kill "$TARVELO_PID" 2>/dev/null || true
        wait "$TARVELO_PID" 2>/dev/null || true
    fi
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

"$build/bench/bench_tarvelo" "$@"

start_xvfb "$work/xvfb.log"
DISPLAY=$XVFB_DISPLAY "$build/bench/bench_tarvelo_window" "$@"

# The program as a user runs it: started, its window found, a hundred keys pressed.
(cd "$work" && exec env DISPLAY="$XVFB_DISPLAY" "$build/display/tarvelo" </dev/null >/dev/null) &
TARVELO_PID=$!
window=$(DISPLAY=$XVFB_DISPLAY timeout 20 xdotool search --sync --name '^TARVELO$' | head -n 1)
DISPLAY=$XVFB_DISPLAY xdotool mousemove --window "$window" 320 240
DISPLAY=$XVFB_DISPLAY xdotool windowfocus --sync "$window"
sleep 0.5
rss_start=$(awk '/^VmRSS/ {print $2}' "/proc/$TARVELO_PID/status")
keys=()
for _ in {1..25}; do keys+=(Up Right Down Left); done
DISPLAY=$XVFB_DISPLAY xdotool key --delay 5 "${keys[@]}"
sleep 0.5
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$TARVELO_PID/status")
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$TARVELO_PID/status")
echo "tarvelo resident memory: VmRSS $rss_start kB after start, $rss kB after 100 keys (peak VmHWM $hwm kB)"
DISPLAY=$XVFB_DISPLAY xdotool key q
wait_for_exit "$TARVELO_PID" 5 || echo "tarvelo did not end on q" >&2
