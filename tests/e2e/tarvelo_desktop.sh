#!/usr/bin/env bash
# End-to-end test of the TARVELO window under a real window manager (openbox) on a private
# Xvfb screen of the given size: the new window has the expected scale with its frame on the
# screen, it cannot shrink below 640 x 480, maximised and full screen (F11, Alt+Enter) the
# picture takes the expected whole multiple, centred on black, and those keys still run their
# cycle. Screenshots are compared pixel for pixel with tarvelo_render's frames, scaled. The
# window's icon has the pixels of the installed pixmap, as ImageMagick reads that file. With
# "late" last, the window manager starts only after the window is up, as a slow one would
# frame it.
#
# Usage: tarvelo_desktop.sh TARVELO TARVELO_RENDER XVFB_SESSION WORKDIR WIDTHxHEIGHT
#        NEW_SCALE MAXIMISED_SCALE FULL_SCREEN_SCALE [late]
set -euo pipefail

tarvelo=$1 render=$2
source "$3"
need_tools Xvfb xdotool import compare convert identify openbox xwininfo xprop
installed_icon=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../packaging" && pwd)/tarvelo.xpm
late=${9:-}
work=$4/desktop-$5${late:+-$late}
rm -rf "$work"
mkdir -p "$work"

screen_width=${5%x*} screen_height=${5#*x}
new_scale=$6 maximised_scale=$7 full_scale=$8
source "$(dirname "${BASH_SOURCE[0]}")/tarvelo_session.bash"
FAIL_LOGS=(openbox.log)

WM_PID=
cleanup() {
    stop_tarvelo
    if [[ -n $WM_PID ]] && is_running "$WM_PID"; then
        kill "$WM_PID" 2>/dev/null || true
        wait "$WM_PID" 2>/dev/null || true
    fi
    stop_xvfb
}
trap cleanup EXIT

x() { DISPLAY=$XVFB_DISPLAY "$@"; }

# Openbox with its default settings (a HOME of its own keeps the user's out), ready once it
# has announced itself on the root window and run its start-up command, which it does only
# when it has set itself up.
start_window_manager() {
    local i ready=$work/openbox-ready
    rm -f "$ready"
    (cd "$work" && exec env HOME="$work" DISPLAY="$XVFB_DISPLAY" openbox --startup "touch $ready") \
        </dev/null >"$work/openbox.log" 2>&1 &
    WM_PID=$!
    for ((i = 0; i < 100; i++)); do
        [[ -e $ready ]] && x xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
            return 0
        is_running "$WM_PID" || fail "openbox ended"
        sleep 0.05
    done
    fail "openbox did not start within 5 s"
}

# The client area's place and size (CLIENT_X, CLIENT_Y, CLIENT_W, CLIENT_H), its map state and
# the frame's borders (LEFT, RIGHT, TOP, BOTTOM) as the window manager tells them.
read_geometry() {
    local info extents
    info=$(x xwininfo -id "$WINDOW")
    CLIENT_X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    CLIENT_Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    CLIENT_W=$(awk '/Width:/ {print $NF}' <<<"$info")
    CLIENT_H=$(awk '/Height:/ {print $NF}' <<<"$info")
    MAP_STATE=$(awk '/Map State:/ {print $NF}' <<<"$info")
    extents=$(x xprop -id "$WINDOW" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r LEFT RIGHT TOP BOTTOM <<<"${extents:-0,0,0,0}"
}

describe_geometry() {
    local manager=running
    [[ -z $WM_PID ]] || is_running "$WM_PID" || manager="not running"
    echo "client ${CLIENT_W}x${CLIENT_H} at ($CLIENT_X, $CLIENT_Y), borders left $LEFT right" \
        "$RIGHT top $TOP bottom $BOTTOM, $MAP_STATE, window manager $manager"
}

# Waits up to 10 s until the condition (an arithmetic expression over the geometry) holds.
wait_for_geometry() {
    local condition=$1 what=$2 deadline=$((SECONDS + 10))
    while ((SECONDS < deadline)); do
        is_running "$TARVELO_PID" || fail "$what: tarvelo ended"
        read_geometry
        (($condition)) && return 0
        sleep 0.1
    done
    fail "$what: $(describe_geometry)"
}

# Real key presses through XTEST, with the window made the active one first.
press_keys() {
    x timeout 5 xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1 || true
    x xdotool key --delay 20 "$@"
}

wm_state() {
    x xprop -id "$WINDOW" _NET_WM_STATE
}

# The expected image of a check: tarvelo_render's frame for the keys, each pixel a SCALE x
# SCALE block, at (LEFT, TOP) of a black WIDTH x HEIGHT image.
expected_image() {
    local out=$work/$1.expected.png scale=$2 width=$3 height=$4 left=$5 top=$6
    shift 6
    "$render" "$work/frame.png" "$@" || fail "tarvelo_render $* failed"
    convert "$work/frame.png" -scale "$((scale * 100))%" -background black \
        -extent "${width}x${height}-${left}-${top}" "png24:$out"
}

# Waits until the window (or the whole screen, for "root") settles on the expected image of
# the check, or fails keeping the last shot and a difference image.
expect_shot() {
    local name=$1 target=$2
    [[ $target == root ]] || target=$WINDOW
    wait_for_screenshot "$XVFB_DISPLAY" "$target" "$work/$name.expected.png" \
        "$work/$name.shot.png" "$TARVELO_PID" && return 0
    is_running "$TARVELO_PID" || fail "$name: tarvelo ended"
    fail "$name: the screen differs from the expected picture ($LAST_AE pixels); see $work"
}

# Largest whole multiple of 640 x 480 in a client area of $1 x $2.
scale_for() {
    local sx=$(($1 / 640)) sy=$(($2 / 480))
    echo $((sx < sy ? sx : sy))
}

start_xvfb "$work/xvfb.log" "${screen_width}x${screen_height}" || fail "cannot start Xvfb"
if [[ $late == late ]]; then
    start_tarvelo
    sleep 0.5
    start_window_manager
else
    start_window_manager
    start_tarvelo
fi

# The new window, at the scale whose frame fits.
new_width=$((640 * new_scale)) new_height=$((480 * new_scale))
wait_for_geometry "CLIENT_W == $new_width && CLIENT_H == $new_height && TOP > 0" \
    "new window is not $new_width x $new_height in a frame"
frame_left=$((CLIENT_X - LEFT)) frame_top=$((CLIENT_Y - TOP))
frame_right=$((CLIENT_X + CLIENT_W + RIGHT)) frame_bottom=$((CLIENT_Y + CLIENT_H + BOTTOM))
((frame_left >= 0 && frame_top >= 0 && frame_right <= screen_width &&
    frame_bottom <= screen_height)) ||
    fail "the frame ($frame_left, $frame_top)-($frame_right, $frame_bottom) leaves the screen"
echo "ok: new window $(describe_geometry), frame ($frame_left, $frame_top)-($frame_right, $frame_bottom)"
expected_image new "$new_scale" "$new_width" "$new_height" 0 0
expect_shot new window
echo "ok: the new window shows the picture at scale $new_scale"

# The icon the window system got, as 0xAARRGGBB numbers after its width and height, against
# the installed pixmap's pixels.
icon=$(x xprop -id "$WINDOW" -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON | sed 's/^[^=]*=//' |
    tr -d ' ' | tr ',' '\n')
file_icon=$(identify -format '%w\n%h\n' "$installed_icon" &&
    convert "$installed_icon" -depth 8 rgba:- | od -An -v -tu1 -w4 |
    awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }')
[[ $(wc -l <<<"$icon") -gt 2 ]] || fail "the window has no icon"
[[ $icon == "$file_icon" ]] || fail "the window's icon differs from $installed_icon"
echo "ok: the window's icon has the pixels of $installed_icon"
# That the pixmap is the scalable icon drawn at its size is the display tests' part, since it
# depends on the SVG renderer's version, not on the window.

# The minimum size: asking for less gives 640 x 480 and the picture at scale 1.
x xdotool windowsize "$WINDOW" 400 300
wait_for_geometry 'CLIENT_W == 640 && CLIENT_H == 480' "window shrunk below 640 x 480 or did not shrink"
expected_image small 1 640 480 0 0
expect_shot small window
echo "ok: asked for 400 x 300, the window is $(describe_geometry)"

# Maximised by a double click on the title bar, as openbox does by default.
x xdotool mousemove $((CLIENT_X + CLIENT_W / 2)) $((CLIENT_Y - TOP / 2)) click --repeat 2 --delay 80 1
wait_for_geometry "CLIENT_W > $screen_width * 9 / 10" "the window did not maximise"
wm_state | grep -q _NET_WM_STATE_MAXIMIZED_VERT || fail "not maximised: $(wm_state)"
sleep 0.5
read_geometry
scale=$(scale_for "$CLIENT_W" "$CLIENT_H")
((scale == maximised_scale)) ||
    fail "a maximised client of ${CLIENT_W}x$CLIENT_H holds scale $scale, not $maximised_scale"
expected_image maximised "$scale" "$CLIENT_W" "$CLIENT_H" \
    $(((CLIENT_W - 640 * scale) / 2)) $(((CLIENT_H - 480 * scale) / 2))
expect_shot maximised window
echo "ok: maximised, $(describe_geometry), the picture at scale $scale centred on black"

# The pointer in picture coordinates whatever the scale and offset: a click on the window
# pixel that shows picture pixel (511, 80), temperature 90's cursor column, sets 90.
offset_x=$(((CLIENT_W - 640 * scale) / 2)) offset_y=$(((CLIENT_H - 480 * scale) / 2))
x xdotool mousemove --window "$WINDOW" $((offset_x + 511 * scale + 1)) $((offset_y + 80 * scale + 1)) click 1
expected_image maximised-click "$scale" "$CLIENT_W" "$CLIENT_H" "$offset_x" "$offset_y" up*18
expect_shot maximised-click window
echo "ok: a click at scale $scale sets the temperature the picture shows under the pointer"

# Full screen with F11 across the whole screen; F11 also runs its cycle, which changes no
# pixel.
full_x=$(((screen_width - 640 * full_scale) / 2)) full_y=$(((screen_height - 480 * full_scale) / 2))
press_keys F11
wait_for_geometry "CLIENT_W == $screen_width && CLIENT_H == $screen_height" "F11 gave no full screen"
wm_state | grep -q _NET_WM_STATE_FULLSCREEN || fail "F11: not full screen: $(wm_state)"
expected_image full-screen "$full_scale" "$screen_width" "$screen_height" "$full_x" "$full_y" \
    up*18 f11
expect_shot full-screen root
echo "ok: F11: full screen, the picture at scale $full_scale centred on black"

# Alt+Enter leaves full screen; Enter runs its cycle, and the keys go on working.
press_keys alt+Return
wait_for_geometry "CLIENT_W < $screen_width || CLIENT_H < $screen_height" "Alt+Enter did not leave full screen"
! wm_state | grep -q _NET_WM_STATE_FULLSCREEN || fail "Alt+Enter: still full screen: $(wm_state)"
press_keys F11 Up Up
wait_for_geometry "CLIENT_W == $screen_width && CLIENT_H == $screen_height" "F11 again gave no full screen"
expected_image keys-after-full-screen "$full_scale" "$screen_width" "$screen_height" "$full_x" \
    "$full_y" up*18 f11 enter f11 up up
expect_shot keys-after-full-screen root
echo "ok: Alt+Enter leaves full screen, F11 enters it again, the arrow keys still count"

press_keys q
wait_for_exit "$TARVELO_PID" 5 || fail "tarvelo still runs 5 s after q"
((EXIT_STATUS == 0)) || fail "q ended tarvelo with status $EXIT_STATUS, not 0"
[[ ! -s $work/tarvelo.out ]] || fail "tarvelo wrote: $(cat "$work/tarvelo.out")"
echo "ok: q ends the program with status 0, nothing written"
