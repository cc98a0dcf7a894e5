#!/usr/bin/env bash
# Checks scripts/ensure-packages against stand-ins for id, dpkg-query, sudo and apt-get on a
# PATH of their own: nothing to do when all is installed, apt-get as root, sudo apt-get
# otherwise, and without root or sudo the missing packages and the command to run as root.
#
# Usage: ensure_packages.sh SOURCE_DIR WORKDIR
set -euo pipefail

script=$1/scripts/ensure-packages work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# make_bin DIR UID [sudo]: id reports UID; dpkg-query knows the package "installed-one" of this
# amd64 machine, "multiarch-one" of amd64 and arm64, and "arm64-only" of arm64 alone; dpkg knows
# no other architecture; apt-get, dpkg --add-architecture (and sudo, when asked for) append
# their arguments to DIR/calls.
make_bin() {
    local bin=$1/bin
    mkdir -p "$bin"
    printf '#!%s\n[[ $1 == -u ]] && echo %s\n' "$BASH" "$2" >"$bin/id"
    printf '#!%s\ncase ${@: -1} in\ninstalled-one) echo "install ok installed amd64" ;;\narm64-only) echo "install ok installed arm64" ;;\nmultiarch-one) printf \"install ok installed arm64\\ninstall ok installed amd64\\n\" ;;\nesac\nexit 0\n' \
        "$BASH" >"$bin/dpkg-query"
    printf '#!%s\n[[ $1 == --print-architecture ]] && echo amd64\n[[ $1 == --add-architecture ]] && echo "dpkg $*" >>%q\nexit 0\n' \
        "$BASH" "$1/calls" >"$bin/dpkg"
    printf '#!%s\necho "apt-get $*" >>%q\n' "$BASH" "$1/calls" >"$bin/apt-get"
    if [[ ${3:-} == sudo ]]; then
        printf '#!%s\necho "sudo $*" >>%q\nexec "$@"\n' "$BASH" "$1/calls" >"$bin/sudo"
    fi
    chmod +x "$bin"/*
}

# run NAME UID [sudo] -- PACKAGES...: runs the script; sets status, out, err and calls.
run() {
    local dir=$work/$1 uid=$2 with_sudo=
    shift 2
    [[ $1 == sudo ]] && with_sudo=sudo && shift
    shift
    make_bin "$dir" "$uid" $with_sudo
    status=0
    PATH=$dir/bin "$BASH" "$script" "$@" >"$dir/out" 2>"$dir/err" || status=$?
    out=$(<"$dir/out") err=$(<"$dir/err")
    calls=$(cat "$dir/calls" 2>/dev/null || true)
}

run all-installed 1000 -- installed-one multiarch-one
[[ $status -eq 0 && -z $out && -z $err && -z $calls ]] ||
    fail "all installed: status $status, output '$out$err', calls '$calls'"

run no-sudo 1000 -- libfoo-dev installed-one libbar-dev libfoo-dev
[[ $status -eq 1 ]] || fail "no root, no sudo: status $status, not 1"
[[ -z $calls ]] || fail "no root, no sudo: apt-get was run: $calls"
grep -q 'libfoo-dev libbar-dev' <<<"$err" || fail "no root, no sudo: missing packages not named: $err"
# The line for root installs what the script itself would, each package once.
grep -qx '    apt-get install --no-install-recommends libfoo-dev libbar-dev' <<<"$err" ||
    fail "no root, no sudo: no apt-get line to run as root, or not as the script runs it: $err"
grep -q 'installed-one' <<<"$err" && fail "no root, no sudo: names an installed package: $err"
grep -qi 'command not found' <<<"$err" && fail "no root, no sudo: $err"

run with-sudo 1000 sudo -- libfoo-dev installed-one libfoo-dev
[[ $status -eq 0 ]] || fail "with sudo: status $status: $err"
grep -qx 'sudo apt-get install -y -q --no-install-recommends libfoo-dev' <<<"$calls" ||
    fail "with sudo: apt-get install was not run through sudo: $calls"

run as-root 0 -- libfoo-dev
[[ $status -eq 0 ]] || fail "as root: status $status: $err"
grep -qx 'apt-get install -y -q --no-install-recommends libfoo-dev' <<<"$calls" ||
    fail "as root: apt-get install was not run: $calls"
grep -q '^sudo' <<<"$calls" && fail "as root: sudo was used: $calls"

# A package of another architecture: dpkg is told of the architecture before apt-get updates,
# and a package held for arm64 alone is missing for this machine.
run foreign 0 -- arm64-only libfoo-dev:arm64 installed-one
[[ $status -eq 0 ]] || fail "foreign: status $status: $err"
[[ $calls == $'dpkg --add-architecture arm64\napt-get update -q\napt-get install -y -q --no-install-recommends arm64-only libfoo-dev:arm64' ]] ||
    fail "foreign: expected the architecture added, then update and install: $calls"

run check 1000 -- --check installed-one arm64-only:arm64 libfoo-dev
[[ $status -eq 1 && $out == libfoo-dev && -z $calls ]] ||
    fail "--check: status $status, output '$out', calls '$calls'"

[[ $failures -eq 0 ]] || exit 1
echo "ensure-packages: all checks passed"
