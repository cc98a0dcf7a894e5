#!/usr/bin/env bash
# Checks what the configure step says of a part whose libraries are missing: it must stop with
# one message naming the part's option and the Debian packages to install; and a cross build
# must not take the build machine's libraries for the target's.
#
# Usage: check_configure.sh SOURCE_DIR WORKDIR CASE
#   CASE is cross (an s390x build with the daemon on) or OPTION PACKAGE [CMAKE_ARG...]: a host
#   configure whose CMAKE_ARGs hide the part's libraries, and a Debian package it must name.
set -euo pipefail
source_dir=$1 work=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/need-tools.bash
source "$here/../support/need-tools.bash"
rm -rf "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# configure ARGS...: sets status and log, in one paragraph, of a configure in WORKDIR.
configure() {
    status=0
    log=$(cmake -S "$source_dir" -B "$work" -DFUZZYFAN_BUILD_BENCHMARKS=OFF "$@" 2>&1) || status=$?
    log=$(tr -s ' \n' '  ' <<<"$log")
}

# expect_message OPTION PACKAGE: the configure failed naming OPTION, PACKAGE and the way out.
expect_message() {
    [[ $status -ne 0 ]] || fail "the configure succeeded without the libraries of $1"
    [[ $log == *"$1 is ON, but"* && $log == *"Debian packages"*"$2"* && $log == *"-D$1=OFF"* ]] ||
        fail "the configure did not name $1, the package $2 and -D$1=OFF: $log"
    echo "$1: $(grep -o "$1 is ON, but.*-D$1=OFF\." <<<"$log")"
}

if [[ $1 == cross ]]; then
    need_tools s390x-linux-gnu-g++
    configure -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/s390x-linux-gnu.cmake" \
        -DFUZZYFAN_BUILD_DAEMON=ON -DFUZZYFAN_BUILD_TARVELO=OFF -DFUZZYFAN_BUILD_TOOLS=OFF \
        -DBUILD_TESTING=OFF
    if [[ $status -eq 0 ]]; then
        # With s390x's own packages installed, libsystemd must be theirs.
        libdir=$(sed -n 's/^LIBSYSTEMD_LIBDIR:INTERNAL=//p' "$work/CMakeCache.txt")
        [[ $libdir == *s390x* ]] || fail "the s390x build found libsystemd in $libdir"
    else
        expect_message FUZZYFAN_BUILD_DAEMON libsystemd-dev
        [[ $log == *"for Linux s390x"* ]] || fail "the message does not name the cross build's target"
    fi
else
    # Only the part checked is on, so that no other part's missing libraries stop the configure.
    option=$1 package=$2
    shift 2
    configure -DFUZZYFAN_BUILD_TARVELO=OFF -DFUZZYFAN_BUILD_DAEMON=OFF -DFUZZYFAN_BUILD_TOOLS=OFF \
        -DBUILD_TESTING=OFF "-D$option=ON" "$@"
    expect_message "$option" "$package"
fi
