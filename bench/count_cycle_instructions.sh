#!/usr/bin/env bash
# Counts the instructions of one controller cycle on a bare-metal core: runs the cycle_count
# image (QUENDIS's 289 grid points, no output) under qemu-system-arm with one instruction per
# translation block and logs every block it executes, then counts the instructions in the
# engine's functions and in libgcc's arithmetic routines, which only the engine calls. Prints:
#
#   <engine instructions per cycle> <driver instructions per cycle>
#
#   bench/count_cycle_instructions.sh <build-dir> <qemu machine>
set -euo pipefail
build=$1 machine=$2
image=$build/baremetal/cycle_count
engine=$build/engine/libfuzzyfan-engine.a
[[ -f $image ]] || { echo "no image $image; build the target cycle_count first" >&2; exit 2; }
cycles=289

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
timeout 120 qemu-system-arm -M "$machine" -nographic -semihosting-config enable=on,target=native \
    -singlestep -d exec,nochain -D "$scratch/exec.log" -kernel "$image"

cpu_flags=$(sed -n 's/^CMAKE_C_FLAGS:STRING=//p' "$build/CMakeCache.txt")
read -r -a flags <<<"$cpu_flags"
libgcc=$(arm-none-eabi-gcc "${flags[@]}" -print-libgcc-file-name)
defined() {
    arm-none-eabi-nm --defined-only "$@" 2>/dev/null | awk 'NF == 3 { print $3 }'
}
defined "$engine" "$libgcc" | sort -u >"$scratch/engine.symbols"
printf '%s\n' _Z9GetInputsPfS_ _Z9SetOutputf >"$scratch/driver.symbols"

# Each log line is one executed instruction, named by the function it belongs to.
awk -v cycles=$cycles -v engine="$scratch/engine.symbols" -v driver="$scratch/driver.symbols" '
    BEGIN {
        while ((getline name <engine) > 0) in_engine[name] = 1
        while ((getline name <driver) > 0) in_driver[name] = 1
    }
    /^Trace / { if ($NF in in_engine) e++; else if ($NF in in_driver) d++ }
    END { printf "%.0f %.0f\n", e / cycles, d / cycles }' "$scratch/exec.log"
