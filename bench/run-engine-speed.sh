#!/usr/bin/env bash
# The engine's time over the yardstick's, before and after a change, measured in one run: builds
# bench_engine from a revision (default: main) and from the working tree, each at the default
# build, Release and Debian's build flags, then runs the six in turn, twice, on one core, and
# prints the medians of ten repetitions of EngineToYardstickRatio and of the batch call's ratio
# to the single cycle.
#
#   bench/run-engine-speed.sh [revision] [core]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
revision=${1:-main} core=${2:-5}
work="$root/build/speed"
rm -rf "$work/before-src"
mkdir -p "$work/before-src"
git -C "$root" archive "$revision" | tar -x -C "$work/before-src"

build() { # source dir, build dir, then the configure options
    local src=$1 dir=$2
    shift 2
    cmake -S "$src" -B "$dir" -DFUZZYFAN_BUILD_TARVELO=OFF -DBUILD_TESTING=OFF "$@" >/dev/null
    cmake --build "$dir" --target bench_engine -j 6 >/dev/null
}
dpkg_flags() {
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@"
}
for side in before after; do
    src="$root"
    [[ $side == before ]] && src="$work/before-src"
    build "$src" "$work/$side/default"
    build "$src" "$work/$side/release" -DCMAKE_BUILD_TYPE=Release
    dpkg_flags build "$src" "$work/$side/dpkg" -DCMAKE_BUILD_TYPE=None
done

for round in 1 2; do
    for config in default release dpkg; do
        for side in before after; do
            program="$work/$side/$config/bench/bench_engine"
            filter=EngineToYardstickRatio
            "$program" --benchmark_list_tests | grep -q BatchToSingleCycleRatio &&
                filter="$filter|BatchToSingleCycleRatio"
            echo "round $round, $config, $side ($([[ $side == before ]] && echo "$revision" || echo "working tree")):"
            taskset -c "$core" "$program" --benchmark_filter="$filter" --benchmark_repetitions=10 \
                --benchmark_report_aggregates_only=true 2>/dev/null | grep _median
        done
    done
done
