#!/usr/bin/env bash
# Builds the engine and QUENDIS for another machine, runs them under qemu-user and checks that
# QUENDIS's table, the output-bits driver's output and the batch call's and explanation's bits
# equal those of this machine's build.
#
#   tests/cross/check_engine_bits.sh <triplet> <build-dir> <host quendis> <host output_bits> \
#       <host explain_batch_bits>
#
# Exits with 77 (a skip) when the cross compiler or qemu-user is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
triplet=$1 build=$2 host_quendis=$3 host_bits=$4 host_explain_batch=$5

"$here/cross_build.sh" "$triplet" "$build" quendis engine

# The driver's own arithmetic is exact, so its flags cannot change what it prints.
"$build/cross-cxx" -std=c++17 -O2 -Wall -Wextra -Werror -I"$root/engine" \
    "$root/tests/engine/output_bits_driver.cpp" "$build/engine/libfuzzyfan-engine.a" \
    -o "$build/output_bits"
"$build/cross-cxx" -std=c++17 -O2 -Wall -Wextra -Werror -I"$root/engine" -I"$root/tests/engine" \
    "$here/explain_batch_bits_driver.cpp" "$build/engine/libfuzzyfan-engine.a" \
    -o "$build/explain_batch_bits"

source "$here/compare_runs.sh"
compare "QUENDIS table" "$host_quendis" "$build/table/quendis"
compare "engine output bits" "$host_bits" "$build/output_bits"
compare "batch call and explanation bits" "$host_explain_batch" "$build/explain_batch_bits"

# The engine's sources compiled by hand at -O3 with no floating-point flags, as anyone may:
# neither contraction into fused multiply-adds nor the x87's wide registers may change a bit.
"$build/cross-cxx" -std=c++17 -O3 -Wall -Wextra -Werror -I"$root/engine" \
    "$root/tests/engine/output_bits_driver.cpp" "$root"/engine/*.cpp \
    -o "$build/output_bits_O3"
compare "engine output bits at -O3 without floating-point flags" "$host_bits" \
    "$build/output_bits_O3"
# That program has its own main and no driver, so it takes the engine without the cycle.
without_cycle=()
for source in "$root"/engine/*.cpp; do
    [[ $source == */main.cpp || $source == */control_cycle.cpp ]] || without_cycle+=("$source")
done
"$build/cross-cxx" -std=c++17 -O3 -Wall -Wextra -Werror -I"$root/engine" -I"$root/tests/engine" \
    "$here/explain_batch_bits_driver.cpp" "${without_cycle[@]}" -o "$build/explain_batch_bits_O3"
compare "batch call and explanation bits at -O3 without floating-point flags" \
    "$host_explain_batch" "$build/explain_batch_bits_O3"
