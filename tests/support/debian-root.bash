# Debian roots for tests, made with debootstrap and kept for the next run. Source this file
# (as root), then:
#
#   debian_root_make ROOT ARCH [PACKAGE...]
#       Makes ROOT a minimal root (--variant=minbase) of this machine's Debian release for the
#       Debian architecture ARCH (amd64, arm64, armhf ...), with the packages named, unless ROOT
#       already holds one made for the same ARCH and packages. A foreign ARCH runs under
#       qemu-user-static through binfmt_misc, which is mounted and registered where it is not.
#       The mirror is the one of the machine's apt sources for that release. ROOT.lock and
#       ROOT.log stay beside ROOT; a folder that is neither empty nor such a root is an error,
#       never removed.
#   debian_root_mirror [SUITE]
#       Prints that mirror, for the release or for SUITE (bookworm-security, say).
#   debian_root_run ROOT COMMAND...
#       Runs COMMAND in ROOT with a clean environment, in mount and PID namespaces of its own
#       with /proc mounted: whatever it started ends with it, and no mount outlives it.
#
# Where root, debootstrap, unshare, qemu-user-static or binfmt_misc is missing or refused, both
# print why and exit with status 77, a skip for CTest. Run as a script, the file makes a root:
# `bash tests/support/debian-root.bash ROOT ARCH [PACKAGE...]`.

# Where binfmt_misc is mounted and where qemu-user-static keeps its entries; the test of the
# skips points them at folders of its own.
DEBIAN_ROOT_BINFMT=${DEBIAN_ROOT_BINFMT:-/proc/sys/fs/binfmt_misc}
DEBIAN_ROOT_BINFMT_CONF=${DEBIAN_ROOT_BINFMT_CONF:-/usr/lib/binfmt.d}

# Ends the calling test as skipped, saying why.
debian_root_skip() {
    echo "SKIPPED: $*"
    exit 77
}

# This machine's Debian release (bookworm on Debian 12).
debian_root_suite() {
    (. /etc/os-release && echo "${VERSION_CODENAME:?}")
}

# The first mirror of the machine's apt sources that serves the main component of SUITE (by
# default the release itself; bookworm-security, say, for its security updates).
debian_root_mirror() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
        awk -v suite="${1:-$(debian_root_suite)}" '$2 == suite && $3 == "main" { print $1; exit }'
}

# The emulator's name in binfmt_misc for ARCH, or nothing when this machine runs ARCH itself.
debian_root_qemu_name() {
    [[ $1 == "$(dpkg --print-architecture)" ]] && return 0
    case $1 in
    arm64) echo aarch64 ;;
    armhf | armel) echo arm ;;
    *) dpkg-architecture -a "$1" -q DEB_HOST_GNU_CPU 2>/dev/null ;;
    esac
}

# Makes sure the kernel hands programs of ARCH to qemu-user-static.
debian_root_binfmt() {
    local name binfmt=$DEBIAN_ROOT_BINFMT
    name=$(debian_root_qemu_name "$1")
    [[ -z $name ]] && return 0
    # Another test making its root at the same time may mount or register first.
    if [[ ! -e $binfmt/register ]]; then
        local refusal
        refusal=$(mount -t binfmt_misc binfmt_misc "$binfmt" 2>&1) || [[ -e $binfmt/register ]] ||
            debian_root_skip "binfmt_misc is not mounted on $binfmt and mounting it was refused: $refusal"
    fi
    if [[ ! -e $binfmt/qemu-$name ]]; then
        local conf=$DEBIAN_ROOT_BINFMT_CONF/qemu-$name.conf
        [[ -f $conf ]] || debian_root_skip "qemu-user-static is not installed ($conf is missing)"
        local why
        why=$({ cat "$conf" >"$binfmt/register"; } 2>&1) || [[ -e $binfmt/qemu-$name ]] ||
            debian_root_skip "binfmt_misc refused to register $conf: $why"
    fi
    [[ $(head -n 1 "$binfmt/qemu-$name") == enabled ]] ||
        debian_root_skip "the binfmt_misc entry qemu-$name is disabled"
}

# An emulator registered without the F flag is looked up inside the root, so it goes there too.
debian_root_interpreter() {
    local name entry interpreter
    name=$(debian_root_qemu_name "$2")
    [[ -z $name ]] && return 0
    entry=$DEBIAN_ROOT_BINFMT/qemu-$name
    grep -q '^flags:.*F' "$entry" && return 0
    interpreter=$(sed -n 's/^interpreter //p' "$entry")
    mkdir -p "$1$(dirname "$interpreter")"
    cp -L "$interpreter" "$1$interpreter"
}

# A mount namespace of its own with private mounts; in a chroot, where / is no mount point and
# making it private is refused, with the mounts as they are (what is mounted is unmounted).
debian_root_unshare() {
    if unshare --mount true 2>/dev/null; then
        unshare --mount "$@"
    else
        unshare --mount --propagation unchanged "$@"
    fi
}

# Runs a command in a root, as the head of this file says.
debian_root_run() {
    debian_root_unshare --pid --fork bash -c '
        root=$1
        shift
        mount -t proc proc "$root/proc" || exit 1
        status=0
        chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@" || status=$?
        umount -l "$root/proc"
        exit "$status"' _ "$@"
}

# Makes or finds a root, as the head of this file says.
debian_root_make() {
    local root=$1 arch=$2
    shift 2
    local packages=("$@") suite mirror stamp include=()
    [[ $(id -u) -eq 0 ]] || debian_root_skip "making a Debian root needs root"
    local tool
    for tool in debootstrap unshare chroot dpkg; do
        command -v "$tool" >/dev/null || debian_root_skip "$tool is not installed"
    done
    debian_root_binfmt "$arch"
    suite=$(debian_root_suite)
    stamp="$suite $arch minbase $(printf '%s\n' "${packages[@]}" | sort -u | tr '\n' ' ')"
    # One maker at a time per root; a second caller waits and then finds it made.
    mkdir -p "$(dirname "$root")"
    exec {lock}>"$root.lock"
    flock "$lock"
    if [[ -f $root/.debian-root && $(cat "$root/.debian-root") == "$stamp" ]]; then
        debian_root_interpreter "$root" "$arch"
        exec {lock}>&-
        return 0
    fi
    # Only a root made here, or an empty folder, is replaced.
    if [[ -e $root && ! -f $root/.debian-root && -n $(ls -A "$root") ]]; then
        echo "FAIL: $root is not a root made by debian_root_make; remove it or name another" >&2
        exit 1
    fi
    mirror=$(debian_root_mirror)
    [[ -n $mirror ]] || debian_root_skip "the apt sources name no mirror of $suite main"
    ((${#packages[@]})) && include=(--include="$(IFS=,; echo "${packages[*]}")")
    # The first stage unpacks with this machine's tools, the second configures inside the root
    # under emulation; only a root made whole is renamed into place.
    local new=$root.new log=$root.log
    rm -rf "$new" "$root"
    if ! debootstrap --variant=minbase --arch="$arch" --foreign "${include[@]}" \
        "$suite" "$new" "$mirror" >"$log" 2>&1; then
        cat "$log"
        echo "FAIL: debootstrap's first stage for $arch failed" >&2
        exit 1
    fi
    debian_root_interpreter "$new" "$arch"
    if ! debian_root_unshare --fork chroot "$new" /debootstrap/debootstrap --second-stage >>"$log" 2>&1; then
        tail -n 30 "$log"
        tail -n 30 "$new/debootstrap/debootstrap.log" 2>/dev/null
        echo "FAIL: debootstrap's second stage for $arch failed" >&2
        exit 1
    fi
    # The downloaded packages are installed now and only take room.
    rm -f "$new"/var/cache/apt/archives/*.deb
    echo "$stamp" >"$new/.debian-root"
    mv "$new" "$root"
    exec {lock}>&-
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    if [[ $# -lt 2 ]]; then
        echo "usage: $0 ROOT ARCH [PACKAGE...]" >&2
        exit 2
    fi
    debian_root_make "$@"
fi
