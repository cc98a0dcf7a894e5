#!/usr/bin/env bash
# Checks that every TOML block of README.md (the daemon's example configurations) passes
# fuzzyfand --check-config --offline: they name devices of machines other than this one.
#
# Usage: check_daemon_examples.sh README FUZZYFAND WORKDIR
set -euo pipefail
readme=$1 fuzzyfand=$2 work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/readme-block.bash
source "$here/../support/readme-block.bash"
rm -rf "$work"
mkdir -p "$work"
count=0
while IFS= read -r -d '' block; do
    count=$((count + 1))
    file=$work/example-$count.toml
    printf '%s' "${block#*$'\n'}" >"$file"
    chmod 0644 "$file"
    "$fuzzyfand" --config "$file" --check-config --offline ||
        { echo "FAIL: the TOML block $count (under \"${block%%$'\n'*}\") is not a valid configuration" >&2; exit 1; }
done < <(readme_blocks "$readme" toml)
((count > 0)) || { echo "FAIL: README.md has no TOML block" >&2; exit 1; }
