#!/usr/bin/env bash
# Checks that the browser tests skip, naming the npm registry, when it cannot be reached: the
# preparation is pointed at a closed port of this machine with no modules installed yet, and a
# browser test after it must skip with the same reason.
#
# Usage: check_offline_skip.sh SOURCE_DIR WORKDIR
set -euo pipefail
source_dir=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/need-tools.bash"
need_tools emcmake chromium node npm python3
rm -rf "$work"
mkdir -p "$work"

status=0
out=$(npm_config_registry=http://127.0.0.1:1/ bash "$here/prepare.sh" "$source_dir" "$work/page" \
    "$work/emscripten" "$work/node" 2>&1) || status=$?
[[ $status -eq 77 && $out == *"npm registry"*"cannot be reached"* ]] ||
    { echo "FAIL: preparing without the registry gave status $status: $out" >&2; exit 1; }
[[ ! -e $work/page ]] || { echo "FAIL: the page was built although the tests skip" >&2; exit 1; }
status=0
out=$(bash "$here/run_browser_test.sh" keys "$work/page" /bin/false /bin/false "$work/node" \
    "$work/keys" 2>&1) || status=$?
[[ $status -eq 77 && $out == *"TarveloWebPageBuilds was skipped"*"npm registry"* ]] ||
    { echo "FAIL: a browser test after it gave status $status: $out" >&2; exit 1; }
echo "$out"
