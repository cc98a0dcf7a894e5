#!/usr/bin/env bash
# End-to-end test of the real TARVELO window on a private Xvfb display: real key and pointer
# events through XTEST, screenshots compared pixel for pixel with tarvelo_render's frames for
# the same keys (for the pointer, the arrow keys that reach the same values),
# the quit key, the window's close button, and the start-up failure without any display.
#
# Usage: tarvelo_window.sh MODE TARVELO TARVELO_RENDER SEND_CLOSE_REQUEST XVFB_SESSION WORKDIR
# MODE is screens (frames, then q), close (the close button) or no-display.
set -euo pipefail

mode=$1 tarvelo=$2 render=$3 send_close=$4
source "$5"
need_tools Xvfb xdotool import compare
work=$6/$mode
rm -rf "$work"
mkdir -p "$work"

source "$(dirname "${BASH_SOURCE[0]}")/tarvelo_session.bash"

cleanup() {
    stop_tarvelo
    stop_xvfb
}
trap cleanup EXIT

# Starts the program and gives its window the keyboard focus (there is no window manager to
# give it, so the pointer goes there too).
start_focused_tarvelo() {
    start_tarvelo
    DISPLAY=$XVFB_DISPLAY xdotool mousemove --window "$WINDOW" 320 240
    DISPLAY=$XVFB_DISPLAY timeout 5 xdotool windowfocus --sync "$WINDOW" ||
        fail "window $WINDOW did not get the input focus"
}

# Key names of tarvelo_render and the X key names for them; single characters stand for
# themselves.
declare -A x_key=(
    [up]=Up [down]=Down [left]=Left [right]=Right [home]=Home [end]=End [pgup]=Prior
    [pgdn]=Next [ins]=Insert [del]=Delete [enter]=Return [esc]=Escape [tab]=Tab
    [backspace]=BackSpace [space]=space
)
for n in {1..12}; do x_key[f$n]=F$n; done

# The X key names for tarvelo_render's key arguments, NAME*N written out N times.
x_keys_for() {
    local arg name count keysym
    X_KEYS=()
    for arg in "$@"; do
        name=${arg%\**} count=1
        [[ $name != "$arg" ]] && count=${arg##*\*}
        keysym=${x_key[$name]:-$name}
        for ((; count > 0; count--)); do X_KEYS+=("$keysym"); done
    done
}

# Waits until the window settles on tarvelo_render's frame for the keys, or fails keeping the
# last shot and a difference image.
expect_frame() {
    local name=$1
    local expected=$work/$name.expected.png shot=$work/$name.shot.png
    shift
    "$render" "$expected" "$@" || fail "$name: tarvelo_render failed"
    wait_for_screenshot "$XVFB_DISPLAY" "$WINDOW" "$expected" "$shot" "$TARVELO_PID" && return 0
    is_running "$TARVELO_PID" || fail "$name: tarvelo ended"
    fail "$name: window differs from tarvelo_render $* ($LAST_AE pixels); see $work"
}

# Pointer actions in window coordinates, which are picture coordinates at scale 1:
# click:X,Y; drag:X,Y:X,Y... (press at the first point, move through the others, release);
# wheel:up|down:X,Y:NOTCHES.
pointer_action() {
    local action=$1 kind points point first
    local -a parts
    IFS=: read -r -a parts <<<"$action"
    kind=${parts[0]}
    xdo() { DISPLAY=$XVFB_DISPLAY xdotool "$@"; }
    case $kind in
    click)
        xdo mousemove --window "$WINDOW" ${parts[1]/,/ } click 1
        ;;
    drag)
        first=1
        for point in "${parts[@]:1}"; do
            xdo mousemove --window "$WINDOW" ${point/,/ }
            if ((first)); then
                xdo mousedown 1
                first=0
            fi
            sleep 0.05
        done
        xdo mouseup 1
        ;;
    wheel)
        xdo mousemove --window "$WINDOW" ${parts[2]/,/ }
        xdo click --repeat "${parts[3]}" --delay 20 "$([[ ${parts[1]} == up ]] && echo 4 || echo 5)"
        ;;
    *) fail "unknown pointer action $action" ;;
    esac
}

# Each step: a name, the keys of it in tarvelo_render's syntax, and optionally the pointer
# actions that stand for those keys (then the keys are only rendered, not pressed). The frame
# after a step is the render of all keys so far, since the program keeps its state.
steps=(
    "start|"
    "up-three-times|up*3"
    "right-left-down|right left down"
    "temperature-clamps-at-120|up*50"
    "keys-without-action|f1 x home esc enter tab pgdn 7"
    "burst|right*60 left*3 down*8"
    "both-clamp-at-lower-limits|left*85 down*80"
    "click-sets-temperature-90|up*50|click:511,80"
    "drag-humidity-clamped-then-back-to-45|right*80 left*55|drag:463,200:700,240:431,240"
    "wheel-over-charts-and-gauges|up*2 down right*3 left|wheel:up:480,80:2 wheel:down:50,250:1 wheel:up:480,250:3 wheel:down:150,200:1"
    "click-outside-the-plot-areas-does-nothing||click:480,400 click:100,50 wheel:up:480,400:1"
)

run_screens() {
    start_xvfb "$work/xvfb.log" || fail "cannot start Xvfb"
    start_focused_tarvelo
    local step name keys pointer action fields so_far=()
    for step in "${steps[@]}"; do
        IFS='|' read -r -a fields <<<"$step"
        name=${fields[0]}
        read -r -a keys <<<"${fields[1]:-}"
        read -r -a pointer <<<"${fields[2]:-}"
        if ((${#pointer[@]} > 0)); then
            for action in "${pointer[@]}"; do pointer_action "$action"; done
        elif ((${#keys[@]} > 0)); then
            x_keys_for "${keys[@]}"
            DISPLAY=$XVFB_DISPLAY xdotool key --delay 5 "${X_KEYS[@]}"
        fi
        so_far+=("${keys[@]}")
        expect_frame "$name" "${so_far[@]}"
        echo "ok: $name"
    done

    DISPLAY=$XVFB_DISPLAY xdotool key q
    wait_for_exit "$TARVELO_PID" 5 || fail "tarvelo still runs 5 s after q"
    ((EXIT_STATUS == 0)) || fail "q ended tarvelo with status $EXIT_STATUS, not 0"
    echo "ok: q ends the program with status 0"
}

run_close() {
    start_xvfb "$work/xvfb.log" || fail "cannot start Xvfb"
    start_focused_tarvelo
    expect_frame start
    DISPLAY=$XVFB_DISPLAY "$send_close" "$WINDOW" || fail "cannot send the close request"
    wait_for_exit "$TARVELO_PID" 5 || fail "tarvelo still runs 5 s after the close request"
    ((EXIT_STATUS == 0)) || fail "closing the window ended tarvelo with status $EXIT_STATUS, not 0"
    echo "ok: the close button ends the program with status 0"
}

# Runs tarvelo with the env options given (unsets first), expecting status 1, exactly the line on
# standard output, nothing on standard error, and the end within a second.
expect_start_failure() {
    local line=$1 out=$work/tarvelo.out err=$work/tarvelo.err status=0 started ended
    shift
    started=$(date +%s%N)
    (cd "$work" && env "$@" ASAN_OPTIONS="$tarvelo_asan_options" \
        timeout 5 "$tarvelo" </dev/null >"$out" 2>"$err") || status=$?
    ended=$(date +%s%N)
    ((status == 1)) || fail "with $* tarvelo ended with status $status, not 1"
    [[ $(cat "$out") == "$line" && $(wc -l <"$out") == 1 ]] ||
        fail "with $* tarvelo printed \"$(cat "$out")\", not \"$line\""
    [[ ! -s $err ]] || fail "with $* tarvelo wrote on standard error: $(cat "$err")"
    local elapsed_ms=$(((ended - started) / 1000000))
    ((elapsed_ms < 1000)) || fail "with $* tarvelo took $elapsed_ms ms to end"
    echo "ok: with $*: \"$line\", status 1, nothing on standard error, $elapsed_ms ms"
}

run_no_display() {
    # A display number that no server has a socket or lock file for.
    local n=1000
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
    expect_start_failure \
        "TARVELO graphics system error: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)" \
        -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR
    expect_start_failure "TARVELO graphics system error: cannot open display :$n" \
        -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=:$n
    expect_start_failure \
        "TARVELO graphics system error: cannot open display wayland-0 (XDG_RUNTIME_DIR is not set)" \
        -u DISPLAY -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-0
    # The Wayland library's own complaints: a socket path longer than a socket address holds
    # (108 bytes), and the Wayland driver asked for without XDG_RUNTIME_DIR.
    local long_name
    long_name=$(printf 'w%.0s' {1..120})
    expect_start_failure "TARVELO graphics system error: cannot open display $long_name" \
        -u DISPLAY XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY="$long_name"
    expect_start_failure "TARVELO graphics system error: cannot open display :$n" \
        -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=:$n SDL_VIDEODRIVER=wayland
}

case $mode in
screens) run_screens ;;
close) run_close ;;
no-display) run_no_display ;;
*) fail "unknown mode $mode" ;;
esac
