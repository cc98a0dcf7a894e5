#!/usr/bin/env bash
# The engine's flash and RAM in bytes on a bare-metal build (cmake/toolchains/cortex-m*.cmake),
# by arm-none-eabi-size: the whole engine library, and the part of it that a program running
# only the controller cycle links (main and what it reaches, as --gc-sections keeps it); each
# alone, then together with the soft-float routines of libgcc that it pulls in. Prints one
# line of four flash and RAM pairs:
#
#   <library> <library with soft float> <cycle> <cycle with soft float>
#
#   bench/baremetal_engine_size.sh <build-dir>
#
# Flash is code, constants and initial data (text + data); RAM is data + bss, without the stack.
set -euo pipefail
build=$1
engine=$build/engine/libfuzzyfan-engine.a
[[ -f $engine ]] || { echo "no engine library $engine; build the target engine first" >&2; exit 2; }

# Flash and RAM of an object or archive: the totals line of arm-none-eabi-size.
flash_and_ram() {
    arm-none-eabi-size -t "$1" | awk 'END { print $1 + $2, $2 + $3 }'
}

# A relocatable link of the engine (with libgcc) takes in exactly the routines it calls.
cpu_flags=$(sed -n 's/^CMAKE_C_FLAGS:STRING=//p' "$build/CMakeCache.txt")
read -r -a flags <<<"$cpu_flags"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# link <output> <options> <libraries>: the whole engine between the two.
link() {
    local output=$1 options=$2 libraries=$3
    # shellcheck disable=SC2086 # each of the two is empty or a word
    arm-none-eabi-gcc "${flags[@]}" -nostdlib -r -o "$scratch/$output" $options \
        -Wl,--whole-archive "$engine" -Wl,--no-whole-archive $libraries
}
cycle_only=-Wl,--gc-sections,-e,main
link library_soft_float.o "" -lgcc
link cycle.o "$cycle_only" ""
link cycle_soft_float.o "$cycle_only" -lgcc
echo "$(flash_and_ram "$engine")" \
    "$(flash_and_ram "$scratch/library_soft_float.o")" \
    "$(flash_and_ram "$scratch/cycle.o")" \
    "$(flash_and_ram "$scratch/cycle_soft_float.o")"
