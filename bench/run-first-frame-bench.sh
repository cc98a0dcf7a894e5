#!/usr/bin/env bash
# Exec to first frame of TARVELO against a bare SDL2 window with the same hints, on a private
# 1024 x 768 Xvfb display: first without a window manager, then under openbox (skipped when it
# is not installed).
#
# Usage: bench/run-first-frame-bench.sh [BUILD_DIR] [BENCHMARK OPTION...]
# BUILD_DIR defaults to build/release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
(($# > 0)) && shift
source "$root/tests/support/xvfb-session.bash"

for program in bench/bench_first_frame bench/first_frame_anchor display/tarvelo; do
    [[ -x $build/$program ]] || { echo "missing $build/$program; build first" >&2; exit 1; }
done
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

WM_PID=
work=$(mktemp -d)
cleanup() {
    if [[ -n $WM_PID ]]; then
        kill "$WM_PID" 2>/dev/null || true
        wait "$WM_PID" 2>/dev/null || true
    fi
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

run() {
    (cd "$work" && DISPLAY=$XVFB_DISPLAY "$build/bench/bench_first_frame" "$@" \
        "$build/display/tarvelo" "$build/bench/first_frame_anchor")
}

start_xvfb "$work/xvfb.log"
echo "Without a window manager:"
run "$@"

if command -v openbox >/dev/null; then
    DISPLAY=$XVFB_DISPLAY openbox --sm-disable >"$work/openbox.log" 2>&1 &
    WM_PID=$!
    # The manager is up once it has claimed the screen, which it tells on the root window.
    for ((i = 0; i < 100; i++)); do
        DISPLAY=$XVFB_DISPLAY xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    echo "Under openbox:"
    run "$@"
else
    echo "openbox is not installed: no figures under a window manager" >&2
fi
