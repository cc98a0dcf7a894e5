# make_debian_root ARCH DIR [PACKAGE...]: makes a minbase Debian 12 root for ARCH in DIR with
# the packages named, from the mirror of this machine's apt sources, and reuses it while its
# stamp names the same architecture and packages. Only the machine's own architecture is made.

# The mirror that this machine's apt takes bookworm from.
debian_mirror() {
    # shellcheck disable=SC2016 # apt's own $(FIELD) placeholders
    apt-get indextargets --format '$(SITE) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
        awk '$2 == "bookworm" { print $1; exit }'
}

make_debian_root() {
    local arch=$1 dir=$2
    shift 2
    local packages stamp=$dir.stamp mirror status=0
    packages=$(printf '%s\n' "$@" | sort -u | paste -sd, -)
    if [[ -f $stamp && $(<"$stamp") == "$arch $packages" && -x $dir/lib/systemd/systemd ]]; then
        return 0
    fi
    mirror=$(debian_mirror)
    [[ -n $mirror ]] || { echo "no bookworm mirror in the apt sources" >&2; return 1; }
    rm -rf "$dir" "$stamp"
    mkdir -p "$(dirname "$dir")"
    debootstrap --variant=minbase --arch="$arch" ${packages:+--include="$packages"} bookworm \
        "$dir" "$mirror" >"$dir.log" 2>&1 || status=$?
    if [[ $status -ne 0 ]]; then
        tail -n 20 "$dir.log" >&2
        return 1
    fi
    echo "$arch $packages" >"$stamp"
}
