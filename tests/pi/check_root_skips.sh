#!/usr/bin/env bash
# Checks that tests/support/debian-root.bash skips (status 77) with a message naming what is
# missing or refused: not root, no debootstrap, binfmt_misc unmounted and the mount refused,
# qemu-user-static absent, the registration refused, the emulator's entry disabled. Stand-ins
# for id, dpkg, mount and debootstrap on a PATH of their own keep the machine untouched.
#
# Usage: check_root_skips.sh WORKDIR
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A PATH of the real tools the file uses, and stand-ins: id says uid $STUB_UID, dpkg is an
# amd64 machine, mount is refused, debootstrap must never run.
bin=$work/bin
mkdir -p "$bin"
for tool in bash cat head sed grep sort tr mkdir dirname rm touch flock unshare chroot; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
printf '#!%s\n[[ $1 == -u ]] && echo "$STUB_UID"\n' "$BASH" >"$bin/id"
printf '#!%s\n[[ $1 == --print-architecture ]] && echo amd64\nexit 0\n' "$BASH" >"$bin/dpkg"
# mount fails; with $STUB_RACED set, after another test mounted binfmt_misc there first.
printf '#!%s\n[[ -n $STUB_RACED ]] && touch "$STUB_RACED/register"\necho "mount: refused" >&2\nexit 32\n' \
    "$BASH" >"$bin/mount"
printf '#!%s\necho "debootstrap ran" >&2\nexit 1\n' "$BASH" >"$bin/debootstrap"
chmod +x "$bin"/id "$bin"/dpkg "$bin"/mount "$bin"/debootstrap

# Each case: a name, the uid, a setup of its binfmt_misc folder and qemu's entries, the words
# the skip must say.
setup_mounted() { touch "$1/binfmt/register"; }
setup_no_register() { :; }
setup_raced() { :; } # the mount stand-in makes register, as a root made beside would
setup_refused() { mkdir "$1/binfmt/register"; echo ':qemu-aarch64:M::x:y:/i:F' >"$1/conf/qemu-aarch64.conf"; }
setup_disabled() { setup_mounted "$1"; printf 'disabled\ninterpreter /i\nflags: F\n' >"$1/binfmt/qemu-aarch64"; }
setup_no_debootstrap() { rm "$bin/debootstrap"; }
cases=(
    not-root 1000 setup_mounted "making a Debian root needs root"
    mount-refused 0 setup_no_register "binfmt_misc is not mounted on"
    mount-raced 0 setup_raced "qemu-user-static is not installed"
    no-qemu 0 setup_mounted "qemu-user-static is not installed"
    register-refused 0 setup_refused "binfmt_misc refused to register"
    disabled 0 setup_disabled "the binfmt_misc entry qemu-aarch64 is disabled"
    no-debootstrap 0 setup_no_debootstrap "debootstrap is not installed"
)
while ((${#cases[@]})); do
    name=${cases[0]} uid=${cases[1]} setup=${cases[2]} words=${cases[3]}
    cases=("${cases[@]:4}")
    dir=$work/$name
    mkdir -p "$dir/binfmt" "$dir/conf"
    "$setup" "$dir"
    status=0
    raced=''
    [[ $name == mount-raced ]] && raced=$dir/binfmt
    out=$(STUB_RACED=$raced STUB_UID=$uid PATH=$bin DEBIAN_ROOT_BINFMT=$dir/binfmt DEBIAN_ROOT_BINFMT_CONF=$dir/conf \
        bash -c 'source "$1" && debian_root_make "$2" arm64 libmosquitto1' _ \
        "$repo/tests/support/debian-root.bash" "$dir/root" 2>&1) || status=$?
    [[ $status -eq 77 ]] || fail "$name: status $status, not 77: $out"
    [[ $out == "SKIPPED: $words"* ]] || fail "$name: expected 'SKIPPED: $words...', got: $out"
    [[ ! -e $dir/root && ! -e $dir/root.new ]] || fail "$name: a root was begun"
done

[[ $failures -eq 0 ]] || exit 1
echo "debian-root.bash: every skip names its cause"
