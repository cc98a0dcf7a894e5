# Skips the calling test (status 77, CTest's skip) unless every tool named is on the PATH.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: $tool is not installed (the test needs $*)"
            exit 77
        fi
    done
}
