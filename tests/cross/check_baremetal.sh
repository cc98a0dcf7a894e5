#!/usr/bin/env bash
# Builds the engine, QUENDIS and the bits drivers bare-metal for a Cortex-M core, runs them
# under qemu-system-arm with semihosting and checks that QUENDIS's table, the output-bits
# driver's output and the bits of the batch call and the explanation equal those of this
# machine's build; that a program's exit status and its two output streams come back from the
# board intact; and that the engine needs no heap, no printf, no exceptions and no RTTI.
#
#   tests/cross/check_baremetal.sh <cortex-m0|cortex-m3|cortex-m4f> <build-dir> \
#       <host quendis> <host output_bits> <host explain_batch_bits>
#
# Exits with 77 (a skip) when the compiler, newlib or qemu-system-arm is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
triplet=$1 build=$2 host_quendis=$3 host_bits=$4 host_explain_batch=$5

"$here/cross_build.sh" "$triplet" "$build" quendis output_bits explain_batch_bits \
    exit_status_probe

# The micro:bit's 16 KB of RAM hold no list of inputs: the driver makes each one as it goes.
source "$here/compare_runs.sh"
compare "QUENDIS table" "$host_quendis" "$build/table/quendis"
compare "engine output bits" "$host_bits" "$build/baremetal/output_bits"
compare "batch call and explanation bits" "$host_explain_batch" "$build/baremetal/explain_batch_bits"

# A failing program must fail the run, and its error output must not mix into its output.
status=0
"$build/cross-run" "$build/baremetal/exit_status_probe" >"$build/probe.out" 2>"$build/probe.err" ||
    status=$?
if [[ $status -ne 3 || $(<"$build/probe.out") != "to standard output" ||
    $(<"$build/probe.err") != "to standard error" ]]; then
    echo "FAIL: the probe should exit with 3 and write one line to each stream; it exited" \
        "with $status, wrote '$(<"$build/probe.out")' and '$(<"$build/probe.err")'" >&2
    exit 1
fi
echo "$triplet: exit status 3 and both output streams returned through semihosting"

# What the engine needs from outside: libgcc's arithmetic, memory copies and the driver's
# contract; a heap, stdio, exceptions or RTTI would show as other names.
engine=$build/engine/libfuzzyfan-engine.a
symbols() {
    arm-none-eabi-nm "$@" "$engine" | awk 'NF >= 2 { print $NF }' | sort -u
}
needed=$(comm -23 <(symbols --undefined-only) <(symbols --defined-only))
allowed='^(__aeabi_[a-z0-9]+|memcpy|memmove|memset|_Z14InitControllerv|_Z9GetInputsPfS_|_Z9SetOutputf)$'
unexpected=$(grep -Ev "$allowed" <<<"$needed" || true)
typeinfo=$(symbols --defined-only | grep -E '^_ZT[ISV]' || true)
if [[ -n $unexpected || -n $typeinfo ]]; then
    echo "FAIL: the $triplet engine needs or defines more than arithmetic and the contract:" \
        $unexpected $typeinfo >&2
    exit 1
fi
echo "$triplet: the engine needs only" $needed
