#!/usr/bin/env bash
# The window backend's console bytes for real key presses (XTEST on a private Xvfb display),
# read from a program that prints each byte it reads: the PC keyboard's bytes of the grey and
# keypad keys, the function keys and the control keys, and the ASCII of typed text, space and
# tilde included.
#
# Usage: input_echo_window.sh INPUT_ECHO XVFB_SESSION WORKDIR
set -euo pipefail

echo_program=$1
source "$2"
need_tools Xvfb xdotool
work=$3
rm -rf "$work"
mkdir -p "$work"
out=$work/echo.out
ECHO_PID=

fail() {
    echo "FAIL: $*" >&2
    [[ ! -s $out ]] || { echo "--- what the program printed:" >&2; cat "$out" >&2; }
    exit 1
}

cleanup() {
    if [[ -n $ECHO_PID ]] && is_running "$ECHO_PID"; then
        kill "$ECHO_PID" 2>/dev/null || true
        wait "$ECHO_PID" 2>/dev/null || true
    fi
    stop_xvfb
}
trap cleanup EXIT

# Each case: the X key (a keysym, as xdotool names it) and the bytes it must give, written
# from the PC keyboard: grey keys lead with 224, F1..F10 and the keypad keys with Num Lock
# off with 0, F12 is 224 and 134, and text is its ASCII code.
cases=(
    "Up:224 72" "Down:224 80" "Left:224 75" "Right:224 77"
    "Home:224 71" "End:224 79" "Prior:224 73" "Next:224 81" "Insert:224 82" "Delete:224 83"
    "F1:0 59" "F10:0 68" "F12:224 134"
    "Return:13" "KP_Enter:13" "Escape:27" "Tab:9" "BackSpace:8"
    "KP_Up:0 72" "KP_Home:0 71" "KP_Next:0 81" "KP_Delete:0 83"
    "space:32" "q:113" "shift+q:81" "x:120" "7:55" "asciitilde:126"
)
keys=() expected=()
for case in "${cases[@]}"; do
    keys+=("${case%%:*}")
    for byte in ${case#*:}; do
        expected+=("key $byte")
    done
done

start_xvfb "$work/xvfb.log" || fail "cannot start Xvfb"
(cd "$work" && exec env DISPLAY="$XVFB_DISPLAY" SDL_VIDEODRIVER=x11 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$echo_program" </dev/null >"$out" 2>"$work/echo.err") &
ECHO_PID=$!
status=0
wait_for_window "$ECHO_PID" "Input echo" || status=$?
((status != 1)) || fail "the echo program ended before its window appeared"
((status != 2)) || fail "no window named Input echo appeared within 20 s"
window=$FOUND_WINDOW
DISPLAY=$XVFB_DISPLAY xdotool mousemove --window "$window" 320 240
DISPLAY=$XVFB_DISPLAY timeout 5 xdotool windowfocus --sync "$window" ||
    fail "window $window did not get the input focus"

DISPLAY=$XVFB_DISPLAY xdotool key --delay 20 "${keys[@]}"
for ((i = 0; i < 100; i++)); do
    (($(wc -l <"$out") >= ${#expected[@]})) && break
    sleep 0.05
done
sleep 0.2 # anything beyond the expected bytes would show here
mapfile -t echoed <"$out"
[[ "${echoed[*]}" == "${expected[*]}" ]] ||
    fail "the keys ${keys[*]} gave [${echoed[*]}], not [${expected[*]}]"
echo "ok: ${#keys[@]} keys gave their ${#expected[@]} console bytes"
