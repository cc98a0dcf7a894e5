#!/usr/bin/env bash
# Checks tarvelo_render: pixels of TARVELO's screen after given keys (positions and colours
# follow from the screen layout), the PNG colours against the raw indices, keys that leave the
# screen as it was, and its command-line errors.
#
# Usage: render_frames.sh TARVELO_RENDER WORKDIR
set -euo pipefail

if ! command -v convert >/dev/null; then
    echo "SKIPPED: ImageMagick's convert is not installed"
    exit 77
fi

render=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0

# The colours by palette index, from the one palette of the graphics library, as ImageMagick
# prints them.
mapfile -t vga < <("$render" --palette)

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

raw_index() { # file x y
    od -An -tu1 -j $(($3 * 640 + $2)) -N1 "$1" | tr -d ' '
}

png_colour() { # file x y
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -Eo '#[0-9A-F]{6}' | head -n 1 | tr -d '#'
}

# frame NAME KEYS... : renders the keys as raw indices and as PNG.
frame() {
    local name=$1
    shift
    "$render" --raw "$work/$name.raw" "$@" || fail "$name: tarvelo_render --raw failed"
    "$render" "$work/$name.png" "$@" || fail "$name: tarvelo_render failed"
}

# expect NAME "X Y INDEX" ... : the pixels of the frame in both files.
expect() {
    local name=$1 probe x y index got colour
    shift
    for probe in "$@"; do
        read -r x y index <<<"$probe"
        got=$(raw_index "$work/$name.raw" "$x" "$y")
        [[ $got == "$index" ]] || fail "$name: index at ($x, $y) is $got, expected $index"
        colour=$(png_colour "$work/$name.png" "$x" "$y")
        [[ $colour == "${vga[index]}" ]] ||
            fail "$name: PNG colour at ($x, $y) is $colour, expected ${vga[index]}"
    done
}

# The first cycle at 72 F, 45 %: fan speed 613.888, its bar 36 high (rows 259-295 of the gauge
# at (210, 170)) and its cursors on column 125 of both fan-speed charts; temperature cursor on
# column 319 + 134, humidity cursor on 319 + 112, gauge bars 40 and 31 high.
frame start
expect start "453 50 15" "431 200 15" "125 50 15" "444 350 15" \
    "250 295 14" "280 259 14" "265 258 0" \
    "50 255 10" "80 295 10" "65 254 0" \
    "150 264 11" "150 263 0" \
    "10 170 12" "90 315 12" "32 60 14" "639 479 0"

# 75 F: cursor on column 319 + 144, bar 43 high.
frame up3 up*3
expect up3 "463 50 15" "453 50 0" "50 252 10" "50 251 0"

# Clamped at 120 F: the cursor lies on the right border (yellow) and turns it blue by
# exclusive-or; the bar is full height.
frame up60 up*60
expect up60 "607 50 1" "50 195 10" "50 194 0"

# Clamped at 40 F: the cursor lies on the grade axis; the bar is the bottom row alone.
frame down40 down*40
expect down40 "351 50 1" "50 295 10" "50 294 0"

# 76 F, 20 %: fan speed 499.99997 shows as 499 with a bar 24 high; humidity cursor on the
# grade axis of its panel, humidity bar the bottom row alone.
frame t76h20 up*4 left*25
expect t76h20 "250 271 14" "250 270 0" "351 200 1" "150 295 11" "150 294 0"

# Clamped at 100 %: cursor on the right border, full bar.
frame right60 right*60
expect right60 "607 200 1" "150 195 11"

# Keys without an action, and moves that are undone, leave exactly the first frame.
frame no-action f1 x home esc enter 7 pgdn F12 space
frame undone up down right left left right down up
for name in no-action undone; do
    cmp -s "$work/start.raw" "$work/$name.raw" || fail "$name: frame differs from the first one"
    cmp -s "$work/start.png" "$work/$name.png" || fail "$name: PNG differs from the first one"
done

# Keys typed while the program was stopped arrive at once, 300 bytes for a queue of 256:
# every one of them still runs its cycle, so 50 right, 200 x and 30 up end on the frame of
# 50 right and 30 up pressed one at a time (x has no action), at 102 F and 95 %.
frame stall-arrows right*50 up*30
"$render" --raw --burst "$work/stall.raw" right*50 x*200 up*30 ||
    fail "stall: tarvelo_render --burst failed"
cmp -s "$work/stall-arrows.raw" "$work/stall.raw" ||
    fail "stall: 50 right, 200 x and 30 up in one burst differ from 50 right and 30 up"
# 102 F: temperature cursor on column 319 + 32 + 198; 95 %: humidity cursor on 319 + 32 + 240.
expect stall-arrows "549 50 15" "591 200 15"

# The palette has 16 colours and black and white where the screen uses them.
((${#vga[@]} == 16)) || fail "tarvelo_render --palette printed ${#vga[@]} colours, not 16"
[[ ${vga[0]} == 000000 && ${vga[15]} == FFFFFF ]] || fail "index 0 is not black or 15 not white"

# The PNG is 640 x 480 with 4-bit palette indices (IHDR: width, height, depth 4, colour type
# 3), and its palette (PLTE, 48 bytes) is the 16 colours in index order.
header=$(od -An -tx1 -j 16 -N 10 "$work/start.png" | tr -d ' \n')
[[ $header == 00000280000001e00403 ]] || fail "start.png's IHDR is $header, not 640 x 480 indexed 4-bit"
plte=$(od -An -tx1 -j 37 -N 52 "$work/start.png" | tr -d ' \n')
[[ ${plte^^} == 504C5445$(printf '%s' "${vga[@]}") ]] || fail "start.png's PLTE is $plte"
size=$(stat -c %s "$work/start.raw")
((size == 640 * 480)) || fail "start.raw has $size bytes"

# Command-line errors: status 2 and no file; --help: status 0.
for args in "" "x.png up q" "x.png Q" "x.png nokey" "x.png up*0" "x.png up*x" "--bogus x.png"; do
    status=0
    (cd "$work" && "$render" $args >/dev/null 2>&1) || status=$?
    ((status == 2)) || fail "tarvelo_render $args: status $status, expected 2"
    [[ ! -e $work/x.png ]] || fail "tarvelo_render $args wrote a file"
done
"$render" --help | grep -q '^Usage: tarvelo_render' || fail "--help shows no usage"
status=0
"$render" "$work/no/such/folder.png" >/dev/null 2>&1 || status=$?
((status == 1)) || fail "writing into a missing folder: status $status, expected 1"

((failures == 0)) || exit 1
echo "ok: all frames as expected"
