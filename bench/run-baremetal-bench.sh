#!/usr/bin/env bash
# The engine's figures on the three bare-metal Cortex-M cores: flash and RAM by
# arm-none-eabi-size, of the library and of the cycle alone, each without and with the
# soft-float routines it pulls in, and the instructions of one controller cycle counted under
# qemu-system-arm. Prints a Markdown table.
#
# Usage: bench/run-baremetal-bench.sh [BUILD_ROOT]
# BUILD_ROOT defaults to build/baremetal; each core is built in a folder of its own there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${1:-$root/build/baremetal}

cores=(cortex-m0 microbit "Cortex-M0 (micro:bit)"
    cortex-m3 mps2-an385 "Cortex-M3 (MPS2 AN385)"
    cortex-m4f mps2-an386 "Cortex-M4F (MPS2 AN386)")
echo "| Core | Library flash | with soft float | Cycle flash | with soft float | RAM |" \
    "Instructions per cycle (engine) | (driver) |"
echo "|---|---|---|---|---|---|---|---|"
for ((i = 0; i < ${#cores[@]}; i += 3)); do
    toolchain=${cores[i]} machine=${cores[i + 1]} name=${cores[i + 2]}
    build=$builds/$toolchain
    "$root/tests/cross/cross_build.sh" "$toolchain" "$build" engine cycle_count >/dev/null
    read -r flash ram soft_flash soft_ram cycle_flash cycle_ram cycle_soft_flash cycle_soft_ram \
        <<<"$("$root/bench/baremetal_engine_size.sh" "$build")"
    # The RAM is the engine's static data, which the soft-float routines do not add to.
    rams=$(printf '%s\n' "$ram" "$soft_ram" "$cycle_ram" "$cycle_soft_ram" | sort -u | paste -sd /)
    read -r engine driver <<<"$("$root/bench/count_cycle_instructions.sh" "$build" "$machine")"
    echo "| $name | $flash | $soft_flash | $cycle_flash | $cycle_soft_flash | $rams | $engine | $driver |"
done
