#!/usr/bin/env bash
# The fuzzylite check must fail an export that fuzzylite rejects or runs differently: each case
# spoils one line of a real export and expects the check to fail with its reason. Exits 77 when
# fuzzylite's library was not found at configure time (CHECKER is then "none").
#
# Usage: check_checker_catches_faults.sh EXPORT_PROGRAM CHECKER WORK_DIR
set -euo pipefail
export_program=$1 checker=$2 work=$3
if [[ $checker == none ]]; then
    echo "SKIPPED: the exports are checked in fuzzylite, whose library was not found" \
        "(Debian package libfuzzylite-dev; scripts/run-tests installs it)"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
failures=0

# Each case: format | sed expression that spoils the export | what the check must say.
cases=(
    "fll|s/^Engine:/Engin:/|fuzzylite rejects the fll export"
    "fll|s/fan_speed is LOW\$/fan_speed is LOWEST/|cannot read rule 4"
    "fll|s/implication: AlgebraicProduct/implication: Minimum/|fuzzylite's centroid"
    "fll|s/conjunction: AlgebraicProduct/conjunction: Minimum/|fuzzylite's merged set"
    "fll|s/term: MED Discrete 250 0 500 0 750 1/term: MED Discrete 250 0 500 0 700 1/|fuzzylite's merged set"
    "fll|/rule: if temperature is HOT and humidity is DRY/d|rules"
    "fcl|s/ACT : PROD/ACT : MIN/|fuzzylite's centroid"
    "fcl|s/METHOD : COG/METHOD : COA/|not fuzzylite's Centroid"
    "fis|s/'trimf'/'trimfx'/|fuzzylite rejects the fis export"
    "fis|s/^AggMethod='max'/AggMethod='sum'/|fuzzylite's centroid"
    "fis|s/^3 1, 2 (1) : 1\$/3 1, 3 (1) : 1/|fuzzylite's merged set"
)
for case in "${cases[@]}"; do
    IFS='|' read -r format spoil reason <<<"$case"
    good=$work/fuzzyfan.$format bad=$work/spoilt.$format
    "$export_program" --format "$format" >"$good"
    sed -e "$spoil" "$good" >"$bad"
    if cmp -s "$good" "$bad"; then
        echo "FAIL: '$spoil' changes nothing in the $format export"
        failures=$((failures + 1))
        continue
    fi
    status=0
    "$checker" "$format" "$bad" >"$work/out" 2>&1 || status=$?
    if [[ $status -ne 1 ]] || ! grep -qF "$reason" "$work/out"; then
        echo "FAIL: the $format export with '$spoil' gave status $status without '$reason':"
        head -5 "$work/out"
        failures=$((failures + 1))
    fi
done
((failures == 0)) || exit 1
echo "the fuzzylite check fails each of ${#cases[@]} spoilt exports"
