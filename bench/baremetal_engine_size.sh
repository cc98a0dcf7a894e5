#!/usr/bin/env bash
# The engine's flash and RAM in bytes on a bare-metal build (cmake/toolchains/cortex-m*.cmake),
# by arm-none-eabi-size: the engine library alone, then together with the soft-float routines
# of libgcc that it pulls in. Prints one line:
#
#   <flash> <RAM> <flash with soft float> <RAM with soft float>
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

# A relocatable link of the whole engine with libgcc takes in exactly the routines it calls.
cpu_flags=$(sed -n 's/^CMAKE_C_FLAGS:STRING=//p' "$build/CMakeCache.txt")
read -r -a flags <<<"$cpu_flags"
with_soft_float=$(mktemp --suffix=.o)
trap 'rm -f "$with_soft_float"' EXIT
arm-none-eabi-gcc "${flags[@]}" -nostdlib -r -o "$with_soft_float" \
    -Wl,--whole-archive "$engine" -Wl,--no-whole-archive -lgcc
echo "$(flash_and_ram "$engine") $(flash_and_ram "$with_soft_float")"
