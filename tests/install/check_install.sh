#!/usr/bin/env bash
# Checks of the installed files and the .deb: `check_install.sh ENV stage` installs the build
# into a staging root and packs and unpacks the .deb; the other checks then read the results.
# Exit status 77 marks a check that does not apply to this build (no tarvelo) or whose tool is
# not installed.
# The ENV file, written by CMake, sets build_dir, source_dir, stage, version, the /usr paths
# bindir ... docdir, project_dir, has_tarvelo, has_daemon and the tools cmake, cpack, generator and cxx.
# shellcheck disable=SC2154
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
check=$2
destdir=$stage/destdir
unpacked=$stage/unpacked
export LC_ALL=C.UTF-8

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# shellcheck source=../support/need-tools.bash
source "$(dirname "${BASH_SOURCE[0]}")/../support/need-tools.bash"
# shellcheck source=../support/readme-block.bash
source "$(dirname "${BASH_SOURCE[0]}")/../support/readme-block.bash"

# Runs a command quietly, showing its output only when it fails.
quiet() {
    local log
    log=$(mktemp "$stage/log.XXXXXX")
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        fail "command failed: $*"
    fi
}

the_deb() {
    local debs=("$stage"/pkg/*.deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb in $stage/pkg, found: ${debs[*]}"
    echo "${debs[0]}"
}

# The files every build installs, and those that come with tarvelo.
common_files=(
    "$bindir/quendis"
    "$mandir/man1/quendis.1.gz"
    "$bindir/fuzzyfan-export"
    "$mandir/man1/fuzzyfan-export.1.gz"
    "$libdir/libfuzzyfan-engine.a"
    "$includedir/fuzzyfan/fuzzy_engine.h"
    "$libdir/cmake/fuzzyfan/fuzzyfanConfig.cmake"
    "$libdir/cmake/fuzzyfan/fuzzyfanConfigVersion.cmake"
    "$libdir/cmake/fuzzyfan/fuzzyfanTargets.cmake"
    "$libdir/pkgconfig/fuzzyfan.pc"
    "$docdir/copyright"
    "$docdir/changelog.gz"
)
daemon_files=(
    "$sbindir/fuzzyfand"
    "$mandir/man8/fuzzyfand.8.gz"
    "/usr/lib/systemd/system/fuzzyfand.service"
    "/usr/lib/systemd/system/fuzzyfand@.service"
    "$datadir/fuzzyfan/systemd/network.conf"
    "/usr/libexec/fuzzyfan/fuzzyfand-home.so"
    "/etc/fuzzyfan/fuzzyfand.toml"
    "$docdir/examples/fuzzyfand.toml"
)
tarvelo_files=(
    "$bindir/tarvelo"
    "$mandir/man1/tarvelo.1.gz"
    "$datadir/applications/tarvelo.desktop"
    "$datadir/icons/hicolor/scalable/apps/tarvelo.svg"
    "$datadir/pixmaps/tarvelo.xpm"
)

install_and_pack() {
    skip_record=$stage.skipped
    rm -f "$skip_record"
    need_tools dpkg-deb dpkg-shlibdeps
    rm -rf "$stage"
    mkdir -p "$stage/pkg"
    DESTDIR=$destdir quiet "$cmake" --install "$build_dir" --prefix /usr
    # CPack's Makefile generator would first build the tree again in the middle of a test run;
    # naming Ninja, which has no such pre-install step, packs the tree as it was built.
    quiet "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$stage/pkg" \
        -D CPACK_CMAKE_GENERATOR=Ninja
    quiet dpkg-deb -x "$(the_deb)" "$unpacked"
}

# The table's first and ninth lines, temperatures 40 F and 80 F, field by field.
repeat_field() {
    local i
    for ((i = 0; i < $2; i++)); do printf '%8s' "$1"; done
}
expected_line_1() {
    repeat_field 750.00 5
    printf '%8s' 847.22 925.00 988.64
    repeat_field 1041.67 9
}
expected_line_9() {
    repeat_field 458.33 5
    printf '%8s' 511.36 575.00 652.78 750.00 847.22 925.00 988.64
    repeat_field 1041.67 5
}

check_table() {
    local out=$1
    [[ $(wc -l <"$out") -eq 17 ]] || fail "$out: expected 17 lines"
    awk 'length($0) != 136 { exit 1 }' "$out" || fail "$out: a line is not 136 characters"
    [[ $(sed -n 1p "$out") == "$(expected_line_1)" ]] || fail "$out: first line differs"
    [[ $(sed -n 9p "$out") == "$(expected_line_9)" ]] || fail "$out: ninth line differs"
    # The example of the man page: 80 F (row 9) and 60 % (column 9).
    [[ $(awk 'NR == 9 { print $9 }' "$out") == 750.00 ]] || fail "$out: the man page's example is wrong"
}

quendis() {
    local root out
    for root in "$destdir" "$unpacked"; do
        out=$stage/quendis-$(basename "$root").txt
        "$root$bindir/quendis" >"$out" || fail "$root$bindir/quendis exited with status $?"
        check_table "$out"
        "$root$bindir/quendis" --help extra >"$out.args" || fail "quendis with arguments failed"
        cmp -s "$out" "$out.args" || fail "quendis does not ignore its arguments"
    done
}

check_driver_output() {
    local out
    out=$("$1") || fail "$1 exited with status $?"
    [[ $out == "fan speed 613.889 rpm" ]] || fail "$1 printed '$out'"
}

# readme_driver NAME: the README's driver of one's own and its CMake project, in a folder of
# the check NAME's own.
readme_driver() {
    local dir=$stage/$1-source heading="A driver of your own"
    mkdir -p "$dir"
    readme_block "$project_dir/README.md" cpp "$heading" "void SetOutput" >"$dir/driver.cpp" || return
    readme_block "$project_dir/README.md" cmake "$heading" "find_package(fuzzyfan" >"$dir/CMakeLists.txt" || return
    echo "$dir"
}

cmake_driver() {
    local build=$stage/cmake-driver source
    source=$(readme_driver cmake-driver)
    quiet "$cmake" -S "$source" -B "$build" -G "$generator" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
        -DCMAKE_PREFIX_PATH="$destdir/usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    grep -Fqx "fuzzyfan_DIR:PATH=$destdir$libdir/cmake/fuzzyfan" "$build/CMakeCache.txt" ||
        fail "find_package(fuzzyfan) did not find the staged package: $(grep fuzzyfan_DIR "$build/CMakeCache.txt")"
    quiet "$cmake" --build "$build"
    check_driver_output "$build/my_driver"
}

pkgconfig_driver() {
    local root flags pc source
    source=$(readme_driver pkgconfig-driver)
    for root in "$destdir" "$unpacked"; do
        pc=$root$libdir/pkgconfig/fuzzyfan.pc
        grep -Fqx 'prefix=/usr' "$pc" || fail "$pc does not name the prefix /usr"
        export PKG_CONFIG_LIBDIR=$root$libdir/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root
        [[ $(pkg-config --modversion fuzzyfan) == "$version" ]] || fail "$pc: wrong version"
        flags=$(pkg-config --cflags --libs fuzzyfan)
        [[ " $flags " == *" -I$root$includedir/fuzzyfan "* && " $flags " == *" -L$root$libdir "* ]] ||
            fail "pkg-config flags do not point into $root: $flags"
        # Sources before libraries, the order static libraries need.
        # shellcheck disable=SC2086
        quiet "$cxx" -Wall -Wextra -Werror -O2 "$source/driver.cpp" $flags \
            -o "$stage/pkgconfig-driver-$(basename "$root")"
        check_driver_output "$stage/pkgconfig-driver-$(basename "$root")"
        # The README's command as written, in the driver's folder.
        rm -f "$source/my_driver"
        readme_block "$project_dir/README.md" sh "A driver of your own" "pkg-config --cflags --libs fuzzyfan" |
            readme_commands >"$stage/pkgconfig-block.sh"
        (cd "$source" && quiet bash -e "$stage/pkgconfig-block.sh")
        check_driver_output "$source/my_driver"
    done
}

deb_contents() {
    need_tools file
    local deb listing path mode owner
    deb=$(the_deb)
    listing=$(dpkg-deb --contents "$deb")
    # Every file of the staged install is in the package, and nothing else.
    diff <(awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' <<<"$listing" | sort) \
        <(cd "$destdir" && find . ! -type d | sed 's/^\.//' | sort) >&2 ||
        fail "the .deb and the staged install hold different files"
    for path in "${common_files[@]}"; do
        grep -q " \.$path\$" <<<"$listing" || fail "$path is missing from the .deb"
    done
    for path in "${daemon_files[@]}"; do
        if [[ $has_daemon == 1 ]]; then
            grep -q " \.$path\$" <<<"$listing" || fail "$path is missing from the .deb"
        else
            ! grep -q " \.$path\$" <<<"$listing" || fail "$path is in the .deb without a fuzzyfand build"
        fi
    done
    for path in "${tarvelo_files[@]}"; do
        if [[ $has_tarvelo == 1 ]]; then
            grep -q " \.$path\$" <<<"$listing" || fail "$path is missing from the .deb"
        else
            ! grep -q " \.$path\$" <<<"$listing" || fail "$path is in the .deb without a tarvelo build"
        fi
    done
    # Owned by root; programs and directories executable by all, other files read-only.
    while read -r mode owner _ _ _ path _; do
        [[ $owner == root/root ]] || fail "$path is owned by $owner"
        case $mode in
        d*) [[ $mode == drwxr-xr-x ]] || fail "directory $path has mode $mode" ;;
        *) if [[ $path == ".$bindir/"* || $path == ".$sbindir/"* ]]; then
               [[ $mode == -rwxr-xr-x ]] || fail "$path has mode $mode"
           else
               [[ $mode == -rw-r--r-- ]] || fail "$path has mode $mode"
           fi ;;
        esac
    done <<<"$listing"
    for path in "$unpacked$bindir"/* "$unpacked$sbindir"/*; do
        [[ $(file -b "$path") == *", stripped"* ]] || fail "$path is not stripped: $(file -b "$path")"
    done
}

deb_fields() {
    local deb depends
    deb=$(the_deb)
    [[ $(basename "$deb") == "fuzzyfan_${version}_$(dpkg --print-architecture).deb" ]] ||
        fail "unexpected file name $(basename "$deb")"
    [[ $(dpkg-deb --field "$deb" Package) == fuzzyfan ]] || fail "wrong Package field"
    [[ $(dpkg-deb --field "$deb" Version) == "$version" ]] || fail "Version is not the project's $version"
    [[ $(dpkg-deb --field "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong Architecture"
    [[ $(dpkg-deb --field "$deb" Maintainer) == *" <"*@*">" ]] || fail "Maintainer lacks an address"
    [[ $(dpkg-deb --field "$deb" Description | wc -l) -gt 2 ]] || fail "Description has no long text"
    depends=$(dpkg-deb --field "$deb" Depends)
    echo "Depends: $depends"
    # dpkg-shlibdeps names each run-time library with a lowest version.
    [[ ", $depends," =~ ,\ libc6\ \(\>=\ [^\)]+\), ]] || fail "Depends lacks libc6 (>= ...)"
    if [[ $has_tarvelo == 1 ]]; then
        [[ ", $depends," =~ ,\ libsdl2-2\.0-0\ \(\>=\ [^\)]+\), ]] || fail "Depends lacks the SDL2 runtime"
    else
        [[ $depends != *libsdl2* ]] || fail "Depends names SDL2 without a tarvelo build"
    fi
}

man_pages() {
    need_tools man lexgrog
    local pages=(quendis.1 fuzzyfan-export.1) page file text heading warnings headings
    [[ $has_tarvelo == 1 ]] && pages+=(tarvelo.1)
    [[ $has_daemon == 1 ]] && pages+=(fuzzyfand.8)
    for page in "${pages[@]}"; do
        file=$unpacked$mandir/man${page##*.}/$page.gz
        # The same call as lintian's: any message on standard error is a fault of the page.
        warnings=$(MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
        [[ -z $warnings ]] || fail "$page.1: $warnings"
        [[ $(lexgrog "$file") == *": \"${page%.*} - "* ]] || fail "$page has no whatis entry: $(lexgrog "$file")"
        text=$(MANWIDTH=80 man -l "$file" 2>/dev/null)
        headings=(NAME SYNOPSIS DESCRIPTION KEYS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES)
        # The daemon's page has its configuration keys and signals where the programs have keys.
        [[ $page == fuzzyfand.8 ]] && headings=(NAME SYNOPSIS DESCRIPTION OPTIONS CONFIGURATION SIGNALS
            "EXIT STATUS" FILES ENVIRONMENT EXAMPLES)
        for heading in "${headings[@]}"; do
            grep -qx "$heading" <<<"$text" || fail "$page has no $heading section"
        done
    done
}

desktop_entry() {
    [[ $has_tarvelo == 1 ]] || exit 77
    need_tools desktop-file-validate
    local entry=$unpacked$datadir/applications/tarvelo.desktop report
    report=$(desktop-file-validate "$entry" 2>&1) || fail "$report"
    [[ -z $report ]] || fail "desktop-file-validate: $report"
    grep -qx 'Exec=tarvelo' "$entry" || fail "the entry does not start tarvelo"
    grep -qx 'Icon=tarvelo' "$entry" || fail "the entry does not name the tarvelo icon"
    [[ -x $unpacked$bindir/tarvelo ]] || fail "tarvelo is not installed"
    [[ -f $unpacked$datadir/icons/hicolor/scalable/apps/tarvelo.svg ]] || fail "the icon is not installed"
}

lintian_clean() {
    need_tools lintian
    local suppressed=()
    # Configured for a prefix other than /usr, GNUInstallDirs puts libraries in lib/ rather than
    # the multiarch directory, where a cross build's pkg-config would look.
    [[ $libdir == /usr/lib/*-*-* ]] || suppressed+=(--suppress-tags pkg-config-unavailable-for-cross-compilation)
    local report status=0
    report=$(lintian --fail-on error,warning "${suppressed[@]}" "$(the_deb)" 2>&1) || status=$?
    report=$(grep -v '^running with root privileges' <<<"$report" || true)
    [[ $status -eq 0 ]] || fail "lintian reports errors or warnings:"$'\n'"$report"
    [[ -z $report ]] || echo "$report"
}

# The settings of a unit file, without its comments.
unit_settings() {
    grep -v '^#' "$1" | grep '='
}

# The room's template as installed: systemd-analyze verify finds nothing in an instance, with
# and without the network drop-in, its sandbox scores as the plain unit's (given as the first argument), and it differs from the plain
# unit only in the room's name, its commands' --instance and its own folders.
room_unit() {
    local plain=$1 room=$stage/unit/fuzzyfand@.service report changes
    sed "s#/usr/sbin/fuzzyfand#$unpacked$sbindir/fuzzyfand#g" \
        "$unpacked/usr/lib/systemd/system/fuzzyfand@.service" >"$room"
    report=$(systemd-analyze verify --man=no "$stage/unit/fuzzyfand@bathroom.service" 2>&1) ||
        fail "systemd-analyze verify fuzzyfand@bathroom.service: $report"
    [[ -z $report ]] || fail "systemd-analyze verify fuzzyfand@bathroom.service: $report"
    mkdir -p "$stage/unit/fuzzyfand@.service.d"
    cp "$unpacked$datadir/fuzzyfan/systemd/network.conf" "$stage/unit/fuzzyfand@.service.d/"
    report=$(systemd-analyze verify --man=no "$stage/unit/fuzzyfand@bathroom.service" 2>&1) &&
        [[ -z $report ]] || fail "systemd-analyze verify of a room with the network drop-in: $report"
    rm -r "$stage/unit/fuzzyfand@.service.d"
    local score_plain score_room
    score_plain=$(systemd-analyze security --offline=true "$plain" 2>&1 | grep -o 'level for [^:]*: [0-9.]*' | sed 's/.*: //')
    score_room=$(systemd-analyze security --offline=true "$stage/unit/fuzzyfand@bathroom.service" 2>&1 |
        grep -o 'level for [^:]*: [0-9.]*' | sed 's/.*: //')
    [[ -n $score_plain && $score_room == "$score_plain" ]] ||
        fail "the room's unit scores ${score_room:-nothing}, the plain unit ${score_plain:-nothing}"
    changes=$(diff <(unit_settings "$unpacked/usr/lib/systemd/system/fuzzyfand.service") \
        <(unit_settings "$unpacked/usr/lib/systemd/system/fuzzyfand@.service") | grep '^[<>]' || true)
    local expected="< Description=Fuzzy-logic fan controller by temperature and humidity
> Description=Fuzzy-logic fan controller by temperature and humidity, room %i
< ExecStart=/usr/sbin/fuzzyfand
> ExecStart=/usr/sbin/fuzzyfand --instance %i
< ExecReload=/usr/sbin/fuzzyfand --check-config
> ExecReload=/usr/sbin/fuzzyfand --instance %i --check-config
< ExecStopPost=/usr/sbin/fuzzyfand --restore
> ExecStopPost=/usr/sbin/fuzzyfand --instance %i --restore
< RuntimeDirectory=fuzzyfan
> RuntimeDirectory=fuzzyfan-%i
< StateDirectory=fuzzyfan
> StateDirectory=fuzzyfan/%i"
    [[ $(sort <<<"$changes") == "$(sort <<<"$expected")" ]] || fail "the room's unit differs from the plain one otherwise:"$'\n'"$changes"
}

# The daemon's unit as installed: systemd-analyze verify finds nothing, and the configuration is
# a conffile of the package.
daemon_unit() {
    [[ $has_daemon == 1 ]] || exit 77
    need_tools systemd-analyze
    local unit=$stage/unit/fuzzyfand.service report
    # The host's units and tools, with the program where the package unpacked it.
    mkdir -p "$stage/unit"
    sed "s#/usr/sbin/fuzzyfand#$unpacked$sbindir/fuzzyfand#g" \
        "$unpacked/usr/lib/systemd/system/fuzzyfand.service" >"$unit"
    report=$(systemd-analyze verify --man=no "$unit" 2>&1) || fail "systemd-analyze verify: $report"
    [[ -z $report ]] || fail "systemd-analyze verify: $report"
    # With the network drop-in for MQTT and /metrics: still clean, and it changes only the
    # network, to IPv4, IPv6 and local sockets.
    local dropin=$unpacked$datadir/fuzzyfan/systemd/network.conf
    mkdir -p "$stage/unit/fuzzyfand.service.d"
    cp "$dropin" "$stage/unit/fuzzyfand.service.d/network.conf"
    report=$(systemd-analyze verify --man=no "$unit" 2>&1) || fail "verify with the drop-in: $report"
    [[ -z $report ]] || fail "systemd-analyze verify with the drop-in: $report"
    [[ $(grep -v '^#' "$dropin" | grep '=' | sort | tr '\n' ' ') == \
        "After=network-online.target PrivateNetwork=no RestrictAddressFamilies= RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 Wants=network-online.target " ]] ||
        fail "the network drop-in changes more than the network: $(cat "$dropin")"
    rm -r "$stage/unit/fuzzyfand.service.d"
    room_unit "$unit"
    [[ $(dpkg-deb --ctrl-tarfile "$(the_deb)" | tar -xO ./conffiles) == /etc/fuzzyfan/fuzzyfand.toml ]] ||
        fail "the configuration is not the package's conffile"
    "$unpacked$sbindir/fuzzyfand" --config "$unpacked/etc/fuzzyfan/fuzzyfand.toml" --check-config --offline >/dev/null ||
        fail "the installed example configuration is not valid"
}

# Configures the tree as the README's package recipe does, with the test libraries and libpng
# hidden.
package_recipe() {
    need_tools dpkg-buildflags
    local build=$build_dir/tests/install/package-recipe cache
    rm -rf "$build"
    quiet "$cmake" -S "$project_dir" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DFUZZYFAN_BUILD_TOOLS=OFF \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
    cache=$build/CMakeCache.txt
    grep -qx 'FUZZYFAN_BUILD_BENCHMARKS:BOOL=OFF' "$cache" || fail "the benchmarks are switched on"
    grep -qx 'FUZZYFAN_WERROR:BOOL=OFF' "$cache" || fail "the package build treats warnings as errors"
    [[ ! -e $build/tests && ! -e $build/bench ]] || fail "tests or benchmarks are configured"
    rm -rf "$build"
}

case $check in
stage) install_and_pack ;;
package-recipe) package_recipe ;;
quendis | cmake-driver | pkgconfig-driver | deb-contents | deb-fields | man-pages | desktop-entry | lintian-clean | daemon-unit)
    skip_if_fixture_skipped "$stage.skipped" InstallStagesFilesAndDebianPackage
    "${check//-/_}" ;;
*) fail "unknown check $check" ;;
esac
