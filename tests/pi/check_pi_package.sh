#!/usr/bin/env bash
# The Debian package for a Raspberry Pi's architecture (arm64, armhf), built by scripts/build-deb
# and tried in a Debian root of that architecture under qemu-user-static:
#
#   check_pi_package.sh build ARCH DIR      builds DIR/deb/fuzzyfan_*_ARCH.deb and DIR/fan_sim
#   check_pi_package.sh fields ARCH DIR     its architecture, dependencies and programs
#   check_pi_package.sh lintian ARCH DIR    lintian finds nothing
#   check_pi_package.sh root ARCH DIR       makes (or finds) the root DIR/root
#   check_pi_package.sh run ARCH DIR EXPORT installs and runs the package in the root, comparing
#                                           with the README's table and this machine's EXPORT
#
# Each step skips (status 77) with a message where its tools are missing or refused.
set -euo pipefail
step=$1 arch=$2 dir=$3
repo=$(cd "$(dirname "$0")/../.." && pwd)
export LC_ALL=C.UTF-8
# shellcheck source=../../scripts/packages.sh
source "$repo/scripts/packages.sh"
# shellcheck source=../support/need-tools.bash
source "$repo/tests/support/need-tools.bash"
# shellcheck source=../support/debian-root.bash
source "$repo/tests/support/debian-root.bash"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Sets deb to the package, or skips when its build step skipped (and so left none).
find_deb() {
    local debs=("$dir"/deb/fuzzyfan_*_"$arch".deb)
    [[ -f ${debs[0]} ]] || debian_root_skip "no $arch package in $dir/deb: its build step skipped or did not run"
    deb=${debs[0]}
}

# QUENDIS's table as the README prints it, the block after the heading "## QUENDIS".
readme_table() {
    awk '/^## QUENDIS/ { found = 1 } found && /^```/ { if (inside) exit; inside = 1; next } inside' \
        "$repo/README.md"
}

build() {
    mkdir -p "$dir"
    rm -f "$dir"/deb/fuzzyfan_*.deb "$dir/fan_sim"
    local log=$dir/build.log status=0 deb
    FUZZYFAN_JOBS=${FUZZYFAN_JOBS:-4} "$repo/scripts/build-deb" --arch "$arch" \
        --build-dir "$dir/deb" --no-install >"$log" 2>&1 || status=$?
    if [[ $status -eq 77 ]]; then
        tail -n 1 "$log"
        exit 77
    fi
    [[ $status -eq 0 ]] || { cat "$log" >&2; fail "scripts/build-deb --arch $arch failed"; }
    # The simulated fan, linked statically so that it needs nothing of the root.
    local cxx
    cxx=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null)-g++
    "$cxx" -O2 -static -I"$repo/tests/daemon" "$repo/tests/daemon/fan_sim.cpp" -o "$dir/fan_sim" ||
        fail "$cxx could not build the simulated fan"
    find_deb
    echo "built $deb"
}

fields() {
    need_tools dpkg-deb file
    local deb depends machine path
    find_deb
    [[ $(dpkg-deb --field "$deb" Architecture) == "$arch" ]] || fail "Architecture is not $arch"
    depends=$(dpkg-deb --field "$deb" Depends)
    echo "Depends: $depends"
    # dpkg-shlibdeps found the libraries of the target's own packages, never the cross
    # toolchain's copies (libc6-arm64-cross) or this machine's.
    local package
    for package in libc6 libstdc++6 libsystemd0 libmosquitto1; do
        [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
            fail "Depends lacks $package"
    done
    [[ $depends != *-cross* ]] || fail "Depends names a cross toolchain's package"
    [[ ", $depends," =~ ,\ libc6\ \(\>=\ [^\)]+\), ]] || fail "Depends lacks libc6 (>= ...)"
    case $arch in
    arm64) machine="ARM aarch64" ;;
    armhf) machine="ARM, EABI5" ;;
    *) machine="" ;;
    esac
    rm -rf "$dir/unpacked"
    dpkg-deb -x "$deb" "$dir/unpacked"
    for path in usr/bin/quendis usr/bin/fuzzyfan-export usr/sbin/fuzzyfand usr/libexec/fuzzyfan/fuzzyfand-home.so; do
        [[ $(file -b "$dir/unpacked/$path") == *"$machine"* ]] ||
            fail "$path is not built for $arch: $(file -b "$dir/unpacked/$path")"
    done
    [[ -f $dir/unpacked/usr/lib/$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2>/dev/null)/pkgconfig/fuzzyfan.pc ]] ||
        fail "the engine's library is not in the multiarch directory of $arch"
}

lintian_clean() {
    need_tools lintian
    local report status=0 deb
    find_deb
    report=$(lintian --fail-on error,warning,info "$deb" 2>&1) || status=$?
    report=$(grep -v '^running with root privileges' <<<"$report" || true)
    [[ $status -eq 0 && -z $report ]] || fail "lintian on the $arch package:"$'\n'"$report"
}

root() {
    local start=$SECONDS
    debian_root_make "$dir/root" "$arch" "${DEB_ROOT_PACKAGES[@]}"
    echo "the $arch root is ready in $dir/root after $((SECONDS - start)) s"
}

run() {
    local export_program=$1 work=$dir/root/tmp/fuzzyfan-test expected format deb
    find_deb
    [[ -f $dir/root/.debian-root ]] ||
        debian_root_skip "no $arch root in $dir/root: its step skipped or did not run"
    debian_root_binfmt "$arch"
    debian_root_interpreter "$dir/root" "$arch"
    rm -rf "$work"
    mkdir -p "$work"
    cp "$deb" "$dir/fan_sim" "$repo/tests/pi/in_root.sh" "$work/"
    # The sensor reads 95 F and 45 %: the table's row of 95 F and column of 45 %.
    expected=$(readme_table | awk '{ print $6 }' | sed -n 12p)
    [[ -n $expected ]] || fail "the README has no QUENDIS table"
    echo "95.00 F 45.00 % $expected rpm" >"$work/expected-once.txt"
    echo "$expected" >"$work/settle-rpm.txt"
    # In a network namespace of its own with only loopback up: the install cannot download,
    # and /metrics listens on a port no one else has.
    need_tools ip
    unshare --net bash -c 'ip link set lo up && source "$1" && shift && debian_root_run "$@"' _ \
        "$repo/tests/support/debian-root.bash" "$dir/root" bash /tmp/fuzzyfan-test/in_root.sh \
        /tmp/fuzzyfan-test || fail "the package did not install or run in the $arch root"
    cmp "$work/quendis.txt" <(readme_table) || fail "QUENDIS's table in the $arch root is not the README's"
    for format in fll fcl fis; do
        cmp "$work/export.$format" <("$export_program" --format "$format") ||
            fail "fuzzyfan-export --format $format differs from this machine's"
    done
    cat "$work/settle.txt"
}

case $step in
build | fields | root) "$step" ;;
lintian) lintian_clean ;;
run) run "$4" ;;
*) fail "unknown step $step" ;;
esac
