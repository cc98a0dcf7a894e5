#!/usr/bin/env bash
# Builds the engine and QUENDIS for another machine, runs them under qemu-user and checks that
# QUENDIS's table and the output-bits driver's output equal those of this machine's build.
#
#   tests/cross/check_engine_bits.sh <triplet> <build-dir> <host quendis> <host output_bits>
#
# Exits with 77 (a skip) when the cross compiler or qemu-user is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
triplet=$1 build=$2 host_quendis=$3 host_bits=$4

"$here/cross_build.sh" "$triplet" "$build" quendis engine

# The driver's own arithmetic is exact, so its flags cannot change what it prints.
"$build/cross-cxx" -std=c++17 -O2 -Wall -Wextra -Werror -I"$root/engine" \
    "$root/tests/engine/output_bits_driver.cpp" "$build/engine/libfuzzyfan-engine.a" \
    -o "$build/output_bits"

# Runs a host and a cross program and fails, showing the first differences, unless their
# outputs are byte-identical.
compare() {
    local what=$1 host=$2 cross=$3 name
    name=$(basename "$cross")
    "$host" >"$build/$name.host" || { echo "FAIL: $host exited with $?" >&2; exit 1; }
    "$build/cross-run" "$cross" >"$build/$name.$triplet" ||
        { echo "FAIL: $cross under qemu exited with $?" >&2; exit 1; }
    if ! cmp -s "$build/$name.host" "$build/$name.$triplet"; then
        echo "FAIL: $what differs on $triplet (host <, $triplet >):" >&2
        diff "$build/$name.host" "$build/$name.$triplet" | head -20 >&2
        exit 1
    fi
    echo "$triplet: $what byte-identical ($(wc -l <"$build/$name.host") lines)"
}

compare "QUENDIS table" "$host_quendis" "$build/table/quendis"
compare "engine output bits" "$host_bits" "$build/output_bits"

# The engine's sources compiled by hand at -O3 with no floating-point flags, as anyone may:
# neither contraction into fused multiply-adds nor the x87's wide registers may change a bit.
"$build/cross-cxx" -std=c++17 -O3 -Wall -Wextra -Werror -I"$root/engine" \
    "$root/tests/engine/output_bits_driver.cpp" "$root"/engine/*.cpp \
    -o "$build/output_bits_O3"
compare "engine output bits at -O3 without floating-point flags" "$host_bits" \
    "$build/output_bits_O3"
