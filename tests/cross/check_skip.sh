#!/usr/bin/env bash
# The cross checks on a machine without their tools: each must skip (exit 77) and name what is
# missing, not fail. Every toolchain runs with a PATH that holds only the shell tools; then two
# of them, a qemu-user one and a bare-metal one, with their compilers but no emulator.
#
#   tests/cross/check_skip.sh <scratch-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$1
rm -rf "$scratch" && mkdir -p "$scratch"

# A folder of links to the named programs, for use as the whole PATH.
tool_folder() {
    local folder=$1 tool
    shift
    mkdir -p "$folder"
    for tool in bash sed dirname "$@"; do
        ln -s "$(command -v "$tool")" "$folder/$tool"
    done
}
tool_folder "$scratch/bin"

failures=0
# Runs the build for a toolchain with the given PATH and expects a skip whose line starts so.
expect_skip() {
    local triplet=$1 path=$2 expected=$3 status=0 out=$scratch/$1.out
    PATH=$path "$here/cross_build.sh" "$triplet" "$scratch/$triplet" quendis >"$out" 2>&1 ||
        status=$?
    if [[ $status -ne 77 ]] || ! grep -q "^SKIP: $expected" "$out"; then
        echo "FAIL: $triplet: expected exit 77 and 'SKIP: $expected', got $status:" >&2
        cat "$out" >&2
        failures=$((failures + 1))
    elif [[ -e $scratch/$triplet ]]; then
        echo "FAIL: $triplet: a skipped check configured a build" >&2
        failures=$((failures + 1))
    else
        echo "$triplet skipped as expected: $(cat "$out")"
    fi
}

compilers=(i686-linux-gnu-g++ i686-linux-gnu aarch64-linux-gnu-g++ aarch64-linux-gnu
    arm-linux-gnueabihf-g++ arm-linux-gnueabihf riscv64-linux-gnu-g++ riscv64-linux-gnu
    s390x-linux-gnu-g++ s390x-linux-gnu powerpc64le-linux-gnu-g++ powerpc64le-linux-gnu
    arm-none-eabi-g++ cortex-m0 arm-none-eabi-g++ cortex-m3 arm-none-eabi-g++ cortex-m4f)
for ((i = 0; i < ${#compilers[@]}; i += 2)); do
    expect_skip "${compilers[i + 1]}" "$scratch/bin" "cross compiler ${compilers[i]} is not installed"
done

# With the compilers in place, the missing emulator is named; where the compilers themselves
# are not installed here, there is nothing to hide and the case is left out.
emulators=(riscv64-linux-gnu qemu-riscv64 cortex-m3 qemu-system-arm)
for ((i = 0; i < ${#emulators[@]}; i += 2)); do
    triplet=${emulators[i]} emulator=${emulators[i + 1]}
    toolchain=$here/../../cmake/toolchains/$triplet.cmake
    mapfile -t compilers_of < <(sed -n 's/^set(CMAKE_C\(XX\)\?_COMPILER \(.*\))$/\2/p' "$toolchain")
    installed=yes
    for compiler in "${compilers_of[@]}"; do
        command -v "$compiler" >/dev/null || installed=no
    done
    if [[ $installed == no ]]; then
        echo "$triplet: its compilers are not installed; the missing-emulator case is left out"
        continue
    fi
    tool_folder "$scratch/$triplet-bin" "${compilers_of[@]}"
    expect_skip "$triplet" "$scratch/$triplet-bin" "emulator $emulator is not installed"
done
exit $((failures > 0))
