#!/usr/bin/env bash
# Runs a shell block of README.md as written, in a copy of the source tree, and checks what it
# made: `run_block.sh ENV copy` makes the copy (each build does), `run_block.sh ENV TEST` runs
# the block that tests/readme/blocks.txt registers for TEST, but for the commands a bracketed
# note marks.
# Exit status 77 marks a block whose tools or packages are missing.
# The ENV file, written by CMake, sets project_dir, build_dir, copy, work, version, quendis,
# jobs, shims and has_tarvelo, has_daemon, has_tools (1 where the suite's own build has them).
# shellcheck disable=SC2154
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
test_name=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/need-tools.bash
source "$here/../support/need-tools.bash"
# shellcheck source=../support/readme-block.bash
source "$here/../support/readme-block.bash"
export LC_ALL=C.UTF-8
# The blocks' builds take the processors CTest gives them (the PROCESSORS of their tests).
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The copy: the tree without its builds, with build/release standing for the suite's build,
# which the blocks that follow scripts/run-tests use. The blocks' own builds in build/ stay
# from one run to the next, and the sources keep their times, so only what changed is built
# again.
make_copy() {
    mkdir -p "$copy/build"
    find "$copy" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
    tar -C "$project_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
    ln -sfn "$build_dir" "$copy/build/release"
}

# fresh_configure DIR...: the blocks configure afresh, with today's defaults, in a build that
# keeps its objects.
fresh_configure() {
    local dir
    for dir in "$@"; do
        rm -f "$copy/$dir/CMakeCache.txt"
    done
}

# run_block [PATH_PREFIX]: runs the registered block's commands, but for the noted ones, in the
# copy with bash -e; sets out to their standard output; both streams are shown when they fail.
run_block() {
    local registered heading text script=$work/$test_name.sh log=$work/$test_name.out status=0
    registered=$(readme_registered "$here/blocks.txt" "$test_name")
    heading=${registered%%$'\n'*} text=${registered#*$'\n'}
    mkdir -p "$work"
    readme_block "$project_dir/README.md" sh "$heading" "$text" >"$work/$test_name.block"
    readme_commands <"$work/$test_name.block" | while IFS= read -r command; do
        if [[ $command =~ $readme_not_run_note ]]; then
            echo "echo 'not run: ${command//\'/\'\\\'\'}' >&2"
        else
            echo "$command"
        fi
    done >"$script"
    echo "README.md, \"$heading\": running"
    sed 's/^/    /' "$script"
    (cd "$copy" && PATH=${1:+$1:}$PATH bash -e -o pipefail "$script") >"$log" 2>"$log.err" || status=$?
    out=$(<"$log")
    if [[ $status -ne 0 ]]; then
        cat "$log" "$log.err" >&2
        fail "the block under \"$heading\" exited with status $status"
    fi
    grep '^not run: ' "$log.err" || true
}

# Skips unless the Debian packages of the packages.sh lists named are installed, since the
# scripts would otherwise install them.
need_packages() {
    need_tools dpkg-query
    local list package packages
    # shellcheck source=../../scripts/packages.sh
    source "$project_dir/scripts/packages.sh"
    for list in "$@"; do
        packages="$list[@]"
        for package in "${!packages}"; do
            dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qx 'install ok installed' ||
                skip_test "the Debian package $package is not installed ($list in scripts/packages.sh)"
        done
    done
}

# Skips unless the suite's build has every part, as the blocks' default configure needs.
need_all_parts() {
    local part has
    for part in tarvelo daemon tools; do
        has=has_$part
        [[ ${!has} == 1 ]] || skip_test "the suite's build has no $part, so its libraries are missing" \
            "for the README's default configure"
    done
}

expect_table() {
    diff <("$quendis") "$1" >&2 || fail "$2 does not print QUENDIS's table"
}

quick_start() {
    need_packages BUILD_PACKAGES
    fresh_configure build/quendis
    run_block
    expect_table <(echo "$out") "scripts/run-quendis"
}

plain_steps() {
    mkdir -p "$work"
    skip_record=$work/plain-build.skipped
    rm -f "$skip_record"
    need_all_parts
    fresh_configure build
    run_block "$shims"
    [[ -x $copy/build/table/quendis && -x $copy/build/daemon/fuzzyfand && -x $copy/build/display/tarvelo ]] ||
        fail "the plain build lacks quendis, fuzzyfand or tarvelo"
    grep -q 'QuendisTest' <<<"$out" || fail "ctest ran no QUENDIS test: $out"
}

lean_build() {
    fresh_configure build/lean
    run_block "$shims"
    local lean=$copy/build/lean status=0 message
    grep -qx 'FUZZYFAN_BUILD_DAEMON:BOOL=OFF' "$lean/CMakeCache.txt" || fail "the daemon is on"
    [[ ! -e $lean/display/tarvelo && ! -e $lean/daemon && -x $lean/table/quendis ]] ||
        fail "the lean build has tarvelo or the daemon, or no quendis"
    # Without libpng tarvelo_render says so and names --raw, which works.
    message=$("$lean/tools/tarvelo_render" "$work/lean.png" 2>&1) || status=$?
    [[ $status -eq 1 && $message == *libpng*--raw* && ! -e $work/lean.png ]] ||
        fail "tarvelo_render without libpng, asked for a PNG, gave status $status: $message"
    "$lean/tools/tarvelo_render" --raw "$work/lean.raw" || fail "tarvelo_render --raw failed"
    [[ $(stat -c %s "$work/lean.raw") -eq 307200 ]] || fail "the raw frame is not 640 x 480 bytes"
}

install_steps() {
    skip_if_fixture_skipped "$work/plain-build.skipped" ReadmePlainCMakeStepsBuildAndTest
    rm -rf "$copy/stage"
    run_block
    expect_table <("$copy/stage/usr/local/bin/quendis") "the staged quendis"
    [[ -f $copy/stage/usr/local/include/fuzzyfan/fuzzy_engine.h ]] || fail "the engine's header is not staged"
}

debian_package() {
    need_tools dpkg-buildflags dpkg-shlibdeps dpkg-deb
    need_all_parts
    fresh_configure build/deb
    rm -f "$copy"/build/deb/*.deb
    run_block
    # The file the block's comment names, for this machine's architecture.
    local named deb
    named=$(sed -n 's/.*--target package *# writes \([^ ]*\.deb\).*/\1/p' "$work/$test_name.block")
    deb=$copy/${named/_amd64.deb/_$(dpkg --print-architecture).deb}
    [[ -n $named && -f $deb ]] || fail "the block wrote no ${deb:-.deb}: $(ls "$copy/build/deb")"
    [[ $(dpkg-deb --field "$deb" Package) == fuzzyfan && $(dpkg-deb --field "$deb" Version) == "$version" ]] ||
        fail "$deb is not fuzzyfan $version"
}

microcontroller() {
    need_tools arm-none-eabi-g++ qemu-system-arm
    [[ -f /usr/lib/arm-none-eabi/include/stdlib.h ]] ||
        skip_test "newlib is not installed (Debian package libnewlib-arm-none-eabi)"
    rm -rf "$copy/build/m3"
    run_block
    expect_table <(echo "$out" | grep -E '^ *[0-9]+\.[0-9]{2}( |$)') "the Cortex-M3 image"
    # The platform's defaults, with no option given: no part that needs a library of a host.
    local option
    for option in FUZZYFAN_BUILD_TARVELO FUZZYFAN_BUILD_DAEMON FUZZYFAN_BUILD_TOOLS BUILD_TESTING; do
        grep -qx "$option:BOOL=OFF" "$copy/build/m3/CMakeCache.txt" || fail "$option is not off bare-metal"
    done
}

screenshot() {
    [[ $has_tools == 1 ]] || skip_test "the suite's build has no PNG writer (FUZZYFAN_BUILD_TOOLS=OFF)"
    rm -f "$copy/docs/tarvelo.png"
    run_block
    cmp "$copy/docs/tarvelo.png" "$project_dir/docs/tarvelo.png" ||
        fail "the command draws another picture than docs/tarvelo.png"
}

export_commands() {
    need_tools fuzzylite
    run_block
    # The fan speed of the block's comment is fuzzylite's for the inputs.
    local expected
    expected=$(sed -n 's/.*fuzzylite -i .*# \([0-9.]*\) rpm.*/\1/p' "$work/$test_name.block")
    [[ -n $expected && $(tail -n 1 <<<"$out") =~ [[:space:]]$expected$ ]] ||
        fail "fuzzylite does not give the README's ${expected:-?} rpm: $out"
    for format in fll fcl fis; do
        [[ -s $copy/fuzzyfan.$format ]] || fail "fuzzyfan.$format was not written"
    done
}

web_build() {
    need_packages BUILD_PACKAGES WEB_PACKAGES
    rm -rf "$copy/build/web"
    fresh_configure build/web-cmake
    run_block
    for file in tarvelo.html tarvelo.js tarvelo.wasm; do
        [[ -s $copy/build/web/$file ]] || fail "build/web/$file was not written"
    done
}

case $test_name in
copy) make_copy ;;
ReadmeQuickStartBuildsQuendisAndPrintsItsTable) quick_start ;;
ReadmePlainCMakeStepsBuildAndTest) plain_steps ;;
ReadmeLeanBuildLeavesOutTheThreeParts) lean_build ;;
ReadmeInstallStepsStageTheFiles) install_steps ;;
ReadmeDebianPackageRecipeBuildsThePackage) debian_package ;;
ReadmeMicrocontrollerBuildPrintsTheTableUnderQemu) microcontroller ;;
ReadmeScreenshotCommandDrawsTheCommittedScreenshot) screenshot ;;
ReadmeExportCommandsRunInFuzzylite) export_commands ;;
ReadmeWebBuildWritesThePage) web_build ;;
*) fail "no case for $test_name" ;;
esac
