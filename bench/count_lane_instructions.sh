#!/usr/bin/env bash
# Counts the instructions of the x86-64 engine's branch-free code, which is what each input
# executes: RunControlCycle (one cycle, with the calls of GetInputs and SetOutput), and for each
# instruction set of the batch call the function that computes one group of inputs, divided by
# its lanes (one register of floats with AVX3, 16; three with AVX2, 24, and SSE4 and SSSE3, 12;
# Highway's SCALAR fallback is left out). Fails when one of them has a jump or a call other than
# the driver's (a step of the inference left out of line), since its count would then not be
# what runs. Prints one line each:
#
#   <function> <instructions> <lanes> <instructions per input>
#
#   bench/count_lane_instructions.sh <libfuzzyfan-engine.a>
set -euo pipefail
library=$1
listing=$(objdump -d --no-show-raw-insn -C "$library")

# The instructions of one function, from its label to the blank line after it.
body() {
    awk -v name="$1" 'index($0, "<" name) && /^[0-9a-f]+ </ {inside = 1; next}
        inside && /^$/ {exit} inside && /^ +[0-9a-f]+:/' <<<"$listing"
}

count() { # function, lanes, calls it makes outside the inference
    local instructions
    instructions=$(body "$1" | grep -cv $'\tnop')
    if [[ $(body "$1") =~ $'\t'j[a-z]+\  ]] || (($(body "$1" | grep -c $'\tcall') != $3)); then
        echo "FAIL: $1 has a jump or a call of its own, so its instructions are not what each input runs" >&2
        exit 1
    fi
    awk -v f="$1" -v n="$instructions" -v l="$2" 'BEGIN {printf "%s %d %d %.1f\n", f, n, l, n / l}'
}

count "RunControlCycle()" 1 2 # GetInputs and SetOutput
for target in AVX3_DL:16 AVX3:16 AVX2:24 SSE4:12 SSSE3:12; do
    name=batch_lanes::N_${target%%:*}::FanSpeedsOfGroup
    [[ -z $(body "$name") ]] || count "$name" "${target##*:}" 0
done
