#!/usr/bin/env bash
# The size budget of the engine on a Cortex-M3: builds the engine bare-metal and fails when the
# flash or RAM of the library or of the cycle alone, each without and with the soft-float
# routines it pulls in, grows more than 10 % past the figures measured for the README
# (bench/run-baremetal-bench.sh prints them).
#
#   bench/check_engine_size.sh <build-dir>
#
# Exits with 77 (a skip) when the compiler or newlib is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$1

# Measured at RelWithDebInfo, in bytes, in the order of bench/baremetal_engine_size.sh.
measured=(5484 44 9532 44 1308 44 4324 44)
names=("library's flash" "library's RAM" "library's flash with soft float"
    "library's RAM with soft float" "cycle's flash" "cycle's RAM" "cycle's flash with soft float"
    "cycle's RAM with soft float")

"$root/tests/cross/cross_build.sh" cortex-m3 "$build" engine
read -r -a sizes <<<"$("$here/baremetal_engine_size.sh" "$build")"
status=0
for i in "${!measured[@]}"; do
    limit=$((measured[i] * 110 / 100))
    if ((sizes[i] > limit)); then
        echo "FAIL: the Cortex-M3 engine's ${names[i]} is ${sizes[i]} bytes, over its budget of" \
            "$limit (${measured[i]} measured, plus 10 %)" >&2
        status=1
    else
        echo "Cortex-M3 engine ${names[i]}: ${sizes[i]} bytes (budget $limit)"
    fi
done
exit $status
