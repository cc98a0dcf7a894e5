#!/usr/bin/env bash
# Writes one export with fuzzyfan-export and checks it in fuzzylite; exits 77 when fuzzylite's
# library was not found at configure time (CHECKER is then "none").
#
# Usage: check_in_fuzzylite.sh EXPORT_PROGRAM CHECKER FORMAT WORK_DIR
set -euo pipefail
export_program=$1 checker=$2 format=$3 work=$4
if [[ $checker == none ]]; then
    echo "SKIPPED: the exports are checked in fuzzylite, whose library was not found" \
        "(Debian package libfuzzylite-dev; scripts/run-tests installs it)"
    exit 77
fi
mkdir -p "$work"
file=$work/fuzzyfan.$format
"$export_program" --format "$format" >"$file"
"$checker" "$format" "$file"
