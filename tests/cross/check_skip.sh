#!/usr/bin/env bash
# The cross check on a machine without the cross compiler: it must skip (exit 77) and say
# what is missing, not fail. The check runs with a PATH that holds only the shell tools.
#
#   tests/cross/check_skip.sh <scratch-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$1
rm -rf "$scratch" && mkdir -p "$scratch/bin"
for tool in bash sed dirname; do
    ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done

status=0
PATH=$scratch/bin "$here/cross_build.sh" i686-linux-gnu "$scratch/build" quendis \
    >"$scratch/out" 2>&1 || status=$?
expected='^SKIP: cross compiler i686-linux-gnu-g++ is not installed'
if [[ $status -ne 77 ]] || ! grep -q "$expected" "$scratch/out"; then
    echo "FAIL: expected exit 77 and a SKIP line naming the compiler, got $status:" >&2
    cat "$scratch/out" >&2
    exit 1
fi
[[ ! -e $scratch/build ]] || { echo "FAIL: a skipped check configured a build" >&2; exit 1; }
echo "skipped as expected: $(cat "$scratch/out")"
