#!/usr/bin/env bash
# fuzzyfan-export's command line: each format by both spellings of --format, usage errors
# with status 2 and nothing on standard output, and a full disk reported with status 1.
#
# Usage: check_export_cli.sh EXPORT_PROGRAM WORK_DIR
set -euo pipefail
program=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Each format opens with its own comment mark and holds its own first keyword.
for case in "fll|#|Engine: fuzzyfan" "fcl|//|FUNCTION_BLOCK fuzzyfan" "fis|%|[System]"; do
    IFS='|' read -r format mark keyword <<<"$case"
    "$program" --format "$format" >"$work/$format" || fail "--format $format: status $?"
    "$program" --format="$format" >"$work/$format.2" || fail "--format=$format: status $?"
    cmp -s "$work/$format" "$work/$format.2" || fail "--format $format and --format=$format differ"
    [[ $(head -c ${#mark} "$work/$format") == "$mark" ]] || fail "$format does not open with $mark"
    grep -qxF "$keyword" "$work/$format" || fail "$format has no line '$keyword'"
    grep -q "segment-midpoint centroid" "$work/$format" || fail "$format says nothing of the centroid"
done

for arguments in "" "--format" "--format xml" "--format=" "fll" "--format fll extra"; do
    status=0
    # shellcheck disable=SC2086
    "$program" $arguments >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 2 ]] || fail "'$arguments' gave status $status, not 2"
    [[ ! -s $work/out ]] || fail "'$arguments' wrote to standard output"
    grep -q "usage: fuzzyfan-export --format fll|fcl|fis" "$work/err" ||
        fail "'$arguments' gave no usage line on standard error"
done

"$program" --help >"$work/help" || fail "--help: status $?"
grep -q "usage: fuzzyfan-export" "$work/help" || fail "--help prints no usage"

if [[ -w /dev/full ]]; then
    status=0
    "$program" --format fll >/dev/full 2>"$work/err" || status=$?
    [[ $status -eq 1 ]] || fail "a full disk gave status $status, not 1"
    grep -q "cannot write standard output" "$work/err" || fail "a full disk is not reported"
fi

((failures == 0)) || exit 1
echo "fuzzyfan-export's command line behaves"
