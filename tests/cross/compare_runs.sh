# shellcheck shell=bash disable=SC2154 # $build and $triplet are the caller's
# Sourced by the cross checks: compare runs a program of this machine and one of another
# machine's build (under <build-dir>/cross-run) and fails, showing the first differences,
# unless their outputs are byte-identical. Needs $build and $triplet.
#
#   compare <what> <host program> <cross program>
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
