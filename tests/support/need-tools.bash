# Skipping a test (status 77, CTest's skip). CTest runs the tests that need a fixture even when
# the fixture skipped, so a fixture names a file in skip_record, where skip_test writes its
# reason, and the tests that need it call skip_if_fixture_skipped with that file.

# Skips the calling test with a reason, recorded in $skip_record when it is set.
skip_test() {
    echo "SKIPPED: $*"
    if [[ -n ${skip_record:-} ]]; then
        echo "$*" >"$skip_record"
    fi
    exit 77
}

# Skips the calling test unless every tool named is on the PATH.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip_test "$tool is not installed (the test needs $*)"
    done
}

# Skips the calling test when the fixture FIXTURE, whose skip_record is FILE, skipped.
skip_if_fixture_skipped() {
    local file=$1 fixture=$2
    if [[ -f $file ]]; then
        echo "SKIPPED: $fixture was skipped: $(<"$file")"
        exit 77
    fi
}
