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

# make_bin DIR UID [sudo]: id reports UID; dpkg-query knows only the package "installed-one", and
# "multiarch-one", installed for two architectures;
# apt-get (and sudo, when asked for) append their arguments to DIR/calls.
make_bin() {
    local bin=$1/bin
    mkdir -p "$bin"
    printf '#!%s\n[[ $1 == -u ]] && echo %s\n' "$BASH" "$2" >"$bin/id"
    printf '#!%s\n[[ ${@: -1} == installed-one ]] && printf "install ok installed"\n%s\nexit 0\n' \
        "$BASH" '[[ ${@: -1} == multiarch-one ]] && printf "install ok installed\ninstall ok installed\n"' \
        >"$bin/dpkg-query"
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

[[ $failures -eq 0 ]] || exit 1
echo "ensure-packages: all checks passed"
