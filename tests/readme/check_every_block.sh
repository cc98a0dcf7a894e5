#!/usr/bin/env bash
# Checks that every shell block of README.md is run by a test or says why not: each block is
# registered in blocks.txt for one test of this build, or each of its commands ends in a
# bracketed note; and each line of blocks.txt names one block and a test that exists.
#
# Usage: check_every_block.sh README BLOCKS_TXT BUILD_DIR CTEST
set -euo pipefail
readme=$1 registry=$2 build=$3 ctest=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/readme-block.bash
source "$here/../support/readme-block.bash"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

tests=$("$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
entries=$(grep -v '^#' "$registry" | grep -v '^[[:space:]]*$')
while IFS=' ' read -r test _; do
    registered=$(readme_registered "$registry" "$test")
    readme_block "$readme" sh "${registered%%$'\n'*}" "${registered#*$'\n'}" >/dev/null || failures=$((failures + 1))
    grep -qx "$test" <<<"$tests" || fail "blocks.txt names $test, which is not a test of this build"
done <<<"$entries"

count=0
while IFS= read -r -d '' block; do
    count=$((count + 1))
    heading=${block%%$'\n'*} text=${block#*$'\n'}
    runs=0
    while IFS= read -r entry; do
        entry_heading=$(awk -F ' [|] ' '{ print $2 }' <<<"$entry")
        entry_text=$(awk -F ' [|] ' '{ print $3 }' <<<"$entry")
        [[ $heading == "$entry_heading" && $text == *"$entry_text"* ]] && runs=$((runs + 1))
    done <<<"$entries"
    ((runs <= 1)) || fail "the block under \"$heading\" is registered $runs times"
    ((runs == 0)) || continue
    while IFS= read -r command; do
        [[ $command =~ $readme_not_run_note ]] ||
            fail "under \"$heading\", \"$command\" is run by no test and has no note why not"
    done < <(readme_commands <<<"$text")
done < <(readme_blocks "$readme" sh)
((count > 0)) || fail "found no shell block in $readme"
[[ $failures -eq 0 ]] || exit 1
echo "all $count shell blocks of README.md are run by a test or say why not"
