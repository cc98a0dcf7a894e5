#!/usr/bin/env bash
# Builds tarvelo_render for another machine with the project's own build, runs it under
# qemu-user for a few key sequences and checks that every frame has the same palette indices
# as the frame of this machine's tarvelo_render.
#
#   tests/cross/check_render_frames.sh <triplet> <build-dir> <host tarvelo_render>
#
# Exits with 77 (a skip) when the cross compiler or qemu-user is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
triplet=$1 build=$2 host_render=$3

# Without the target machine's libpng the cross build's PNG writer is the stand-in, so the
# frames are written raw.
"$here/cross_build.sh" "$triplet" "$build" tarvelo_render
cross_render=$build/tools/tarvelo_render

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
