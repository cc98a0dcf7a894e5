#!/usr/bin/env bash
# Configures and builds this project for another machine with one of the toolchain files in
# cmake/toolchains/, for checks that run the results under qemu-user or qemu-system-arm.
#
#   tests/cross/cross_build.sh <triplet> <build-dir> <target>... [-- <cmake option>...]
#
# <triplet> names cmake/toolchains/<triplet>.cmake (i686-linux-gnu, aarch64-linux-gnu,
# arm-linux-gnueabihf, riscv64-linux-gnu, s390x-linux-gnu, powerpc64le-linux-gnu, or the
# bare-metal cortex-m0, cortex-m3 and cortex-m4f, whose emulator is qemu-system-arm). The
# build has no tests, benchmarks, window program or helper programs; options after "--" are
# passed to the configure step (for example -DFUZZYFAN_BUILD_TARVELO=ON ...).
# Afterwards <build-dir>/cross-run runs a program of the build under the toolchain's
# emulator, and <build-dir>/cross-cxx is the toolchain's C++ compiler:
#
#   tests/cross/cross_build.sh i686-linux-gnu build/cross/i686 quendis &&
#       build/cross/i686/cross-run build/cross/i686/table/quendis
#
# Exits with 77 (a skip for CTest) when the cross compiler, its C library and C++ headers or
# the emulator are not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ $# -lt 3 ]]; then
    echo "usage: $0 <triplet> <build-dir> <target>... [-- <cmake option>...]" >&2
    exit 2
fi
triplet=$1 build=$2
shift 2
targets=()
while [[ $# -gt 0 && $1 != -- ]]; do
    targets+=("$1")
    shift
done
[[ ${1:-} == -- ]] && shift
options=("$@")

toolchain=$root/cmake/toolchains/$triplet.cmake
[[ -f $toolchain ]] || { echo "no toolchain file $toolchain" >&2; exit 2; }
# The compiler and the emulator as the toolchain file names them.
setting() {
    sed -n "s/^set($1 \(.*\))\$/\1/p" "$toolchain"
}
cxx=$(setting CMAKE_CXX_COMPILER)
read -r -a emulator <<<"$(setting CMAKE_CROSSCOMPILING_EMULATOR)"
sysroot=$(setting CMAKE_FIND_ROOT_PATH)

skip() {
    echo "SKIP: $*; the check for $triplet needs it (see scripts/packages.sh)"
    exit 77
}
command -v "$cxx" >/dev/null || skip "cross compiler $cxx is not installed"
command -v "$(setting CMAKE_C_COMPILER)" >/dev/null || skip "cross compiler $(setting CMAKE_C_COMPILER) is not installed"
[[ -d $sysroot/lib ]] || skip "the C library for $triplet ($sysroot) is not installed"
printf '#include <cstdio>\n' | "$cxx" -x c++ -fsyntax-only - 2>/dev/null ||
    skip "the C++ headers of $cxx are not installed"
# Linux programs run under qemu-user, bare-metal images under a system emulator.
emulator_package=qemu-user
[[ ${emulator[0]} == qemu-system-* ]] && emulator_package=${emulator[0]}
command -v "${emulator[0]}" >/dev/null ||
    skip "emulator ${emulator[0]} is not installed (package $emulator_package)"

mkdir -p "$build"
log=$build/cross_build.log
if ! cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZYFAN_BUILD_TESTS=OFF -DBUILD_TESTING=OFF \
    -DFUZZYFAN_BUILD_BENCHMARKS=OFF -DFUZZYFAN_BUILD_DAEMON=OFF -DFUZZYFAN_BUILD_TARVELO=OFF -DFUZZYFAN_BUILD_TOOLS=OFF \
    "${options[@]}" >"$log" 2>&1 ||
    ! cmake --build "$build" -j 2 --target "${targets[@]}" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: the $triplet build failed" >&2
    exit 1
fi

printf '#!/bin/sh\n# Runs a program of this %s build under its emulator.\nexec %s "$@"\n' \
    "$triplet" "${emulator[*]}" >"$build/cross-run"
printf '#!/bin/sh\n# The C++ compiler of this %s build.\nexec %s "$@"\n' "$triplet" "$cxx" >"$build/cross-cxx"
chmod +x "$build/cross-run" "$build/cross-cxx"
