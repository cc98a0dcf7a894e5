#!/usr/bin/env bash
# Builds the graphics library, the display routines and tarvelo_render for another machine,
# runs the renderer under qemu-user for a few key sequences and checks that every frame has
# the same palette indices as the frame of this machine's tarvelo_render.
#
#   tests/cross/check_render_frames.sh <triplet> <build-dir> <host tarvelo_render>
#
# Exits with 77 (a skip) when the cross compiler or qemu-user is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
triplet=$1 build=$2 host_render=$3

"$here/cross_build.sh" "$triplet" "$build" engine graphics_memory display

# tarvelo_render from its own sources on the cross-built libraries; the target machine's
# libpng is not installed, so its PNG writer is a stand-in and the frames are written raw.
cross_render=$build/tarvelo_render
"$build/cross-cxx" -std=c++17 -O2 -ffp-contract=off -Wall -Wextra -Werror \
    -I"$root/engine" -I"$root/graphics" -I"$root/display" -I"$root/tools" \
    "$root/tools/tarvelo_render.cpp" "$root/tools/render_frame.cpp" \
    "$root/tools/frame_files.cpp" "$root/tools/key_names.cpp" \
    "$root/display/tarvelo_driver.cpp" "$here/png_writer_absent.cpp" \
    "$build/display/libdisplay.a" "$build/graphics/libgraphics_memory.a" \
    "$build/engine/libfuzzyfan-engine.a" -o "$cross_render"

# The start, ordinary moves, every limit of both inputs, the case whose fan speed rounds
# just below 500 (temperature 76, humidity 20), and keys the driver ignores.
sequences=(
    ""
    "up*3 right left down f1 x"
    "up*60 right*60"
    "down*40 left*30"
    "up*4 left*25"
    "up*17 right*9 down*5 home 7 esc left*12 f11"
)
frames=$build/frames
mkdir -p "$frames"
for i in "${!sequences[@]}"; do
    read -r -a keys <<<"${sequences[$i]}"
    "$host_render" --raw "$frames/$i.host" "${keys[@]}"
    "$build/cross-run" "$cross_render" --raw "$frames/$i.$triplet" "${keys[@]}" || {
        echo "FAIL: tarvelo_render under qemu exited with $? for keys: ${sequences[$i]}" >&2
        exit 1
    }
    if ! cmp "$frames/$i.host" "$frames/$i.$triplet" >&2; then
        echo "FAIL: the $triplet frame differs for keys: ${sequences[$i]:-(none)}" >&2
        exit 1
    fi
done
echo "$triplet: ${#sequences[@]} frames identical to this machine's"
