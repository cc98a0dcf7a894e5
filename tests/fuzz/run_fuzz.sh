#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, and runs one of them.
#
#   tests/fuzz/run_fuzz.sh build <build-dir>
#   tests/fuzz/run_fuzz.sh run <build-dir> <target> <seed-corpus> <seconds>
#
# <target> is drawing, driver, sets, payload or config. A run fails on any finding and prints the input that
# caused it, with the command that reproduces it. Both exit with 77 (a skip for CTest) when
# clang or its libFuzzer runtime is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
action=${1:-} build=${2:-}
[[ ($action == build && $# -eq 2) || ($action == run && $# -eq 5) ]] || {
    echo "usage: $0 build <build-dir> | run <build-dir> <target> <seed-corpus> <seconds>" >&2
    exit 2
}

skip() {
    echo "SKIP: $*; the fuzz tests need Debian's clang (see scripts/packages.sh)"
    exit 77
}
command -v clang++ >/dev/null || skip "clang++ is not installed"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' \
    >"$probe/probe.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    >"$probe/log" 2>&1 || skip "clang++ cannot link a libFuzzer program: $(head -c 300 "$probe/log")"

# The clang build of the given targets in folder $1 with extra compiler flags $2.
build_targets() {
    local folder=$1 extra=$2 log=$1/fuzz_build.log
    shift 2
    local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
    flags+=" -fno-omit-frame-pointer $extra"
    mkdir -p "$folder"
    if ! cmake -S "$root" -B "$folder" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZYFAN_FUZZ=ON -DBUILD_TESTING=ON \
        -DFUZZYFAN_BUILD_BENCHMARKS=OFF -DFUZZYFAN_BUILD_TARVELO=OFF -DFUZZYFAN_BUILD_TOOLS=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >"$log" 2>&1 ||
        ! cmake --build "$folder" -j 4 --target "$@" >>"$log" 2>&1; then
        cat "$log" >&2
        echo "FAIL: the clang build of the fuzz targets failed" >&2
        exit 1
    fi
}

# The driver target has a folder of its own: there the key queue has 8 entries, so that a
# few keys overfill it, and comparisons are not traced, as every key runs a whole controller
# cycle of drawing and the magic bytes of its stream are in its dictionary.
driver_build() {
    echo "$1/driver"
}

if [[ $action == build ]]; then
    build_targets "$build" "" fuzz_drawing fuzz_sets fuzz_payload fuzz_config
    build_targets "$(driver_build "$build")" \
        "-DFUZZYFAN_KEY_QUEUE_SIZE=8 -fno-sanitize-coverage=trace-cmp" fuzz_driver
    echo "fuzz targets built in $build"
    exit 0
fi

target=$3 seeds=$4 seconds=$5
program=$build/tests/fuzz/fuzz_$target
[[ $target == driver ]] && program=$(driver_build "$build")/tests/fuzz/fuzz_driver
[[ -x $program ]] || { echo "FAIL: $program is not built (run: $0 build $build)" >&2; exit 1; }
# New inputs go to a corpus in the build folder; the seeds in the tree stay as they are.
work=$build/fuzz-$target
rm -rf "$work/findings"
mkdir -p "$work/corpus" "$work/findings"
log=$work/fuzz.log
export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Every key the driver target gives runs a whole controller cycle, so its inputs are kept
# short: a few bytes overfill the fuzzing build's key queue, and an input that starts near
# the corners of the inputs' ranges reaches the limits of both inputs.
max_len=1024
[[ $target == driver ]] && max_len=24
# A target's tokens, where it has them, steer the mutations towards its stream's structure.
dict=()
[[ -f $root/tests/fuzz/$target.dict ]] && dict=(-dict="$root/tests/fuzz/$target.dict")
status=0
"$program" "${dict[@]}" -max_total_time="$seconds" -max_len=$max_len -timeout=20 -error_exitcode=1 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" "$seeds" \
    >"$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
# libFuzzer's last status line: "#N DONE cov: EDGES ft: FEATURES corp: INPUTS/SIZE ...".
status_line=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1)
coverage=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status_line")
features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status_line")
corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[A-Za-z]*\).*/\1/p' <<<"$status_line")
finding=$(find "$work/findings" -type f | head -n 1)
if [[ $status -ne 0 || -n $finding ]]; then
    tail -n 60 "$log"
    echo "FAIL: fuzz_$target found a fault (exit status $status)"
    if [[ -n $finding ]]; then
        echo "reproducer: $finding ($(stat -c %s "$finding") bytes), as base64:"
        base64 "$finding"
        echo "reproduce with: $program $finding"
        echo "or, without clang: build/<folder>/tests/fuzz/fuzz_${target}_replay <file>"
    fi
    exit 1
fi
echo "fuzz_$target: ${executions:-?} executions in $seconds s (${rate:-?} a second)," \
    "coverage ${coverage:-?} edges and ${features:-?} features, corpus ${corpus:-?}" \
    "(inputs/bytes), no finding"
