# A private virtual X display for tests and benchmarks; source this file, then call
# start_xvfb [LOG [WIDTHxHEIGHT]] (sets XVFB_PID and XVFB_DISPLAY) and, when done, stop_xvfb.

# shellcheck source=need-tools.bash
source "$(dirname "${BASH_SOURCE[0]}")/need-tools.bash"

start_xvfb() {
    local log=${1:-/dev/null} size=${2:-1024x768} number_file i
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number_file" </dev/null \
        >>"$log" 2>&1 &
    XVFB_PID=$!
    for ((i = 0; i < 200; i++)); do
        if [[ -s $number_file ]]; then
            XVFB_DISPLAY=:$(head -n 1 "$number_file")
            rm -f "$number_file"
            return 0
        fi
        is_running "$XVFB_PID" || break
        sleep 0.05
    done
    rm -f "$number_file"
    stop_xvfb
    echo "start_xvfb: Xvfb gave no display number within 10 s" >&2
    return 1
}

stop_xvfb() {
    if [[ -n ${XVFB_PID:-} ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}

# True while process $1 exists and is not a zombie waiting to be reaped.
is_running() {
    local state
    kill -0 "$1" 2>/dev/null || return 1
    state=$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null) || return 1
    [[ $state != Z ]]
}

# Waits up to $2 seconds for process $1 (a child of this shell) to end; sets EXIT_STATUS,
# or returns 1 if it is still running.
wait_for_exit() {
    local pid=$1 limit=$2 i
    for ((i = 0; i < limit * 20; i++)); do
        if ! is_running "$pid"; then
            EXIT_STATUS=0
            wait "$pid" || EXIT_STATUS=$?
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Waits up to 20 s until two screenshots in a row of window $2 (an id, or root) on display $1
# equal the image $3 (the program has settled on it), while process $5 runs. The last shot is
# left in $4 and its count of differing pixels in LAST_AE; on a mismatch a difference image
# goes next to it and the status is 1.
wait_for_screenshot() {
    local display=$1 window=$2 expected=$3 shot=$4 pid=$5 matches=0
    local deadline=$((SECONDS + 20))
    LAST_AE=
    while ((SECONDS < deadline)); do
        is_running "$pid" || return 1
        if DISPLAY=$display import -window "$window" "png:$shot" 2>/dev/null; then
            LAST_AE=$(compare -metric AE "$shot" "$expected" null: 2>&1) || true
        fi
        if [[ $LAST_AE == 0 ]]; then
            ((++matches >= 2)) && return 0
        else
            matches=0
        fi
        sleep 0.1
    done
    compare "$shot" "$expected" "${shot%.png}.diff.png" 2>/dev/null || true
    return 1
}

# Sets FOUND_WINDOW to the window named exactly NAME on the display, waiting up to 20 s while
# process PID runs: status 1 when the process ends first, 2 when no such window appeared.
wait_for_window() {
    local pid=$1 name=$2 i
    FOUND_WINDOW=
    for ((i = 0; i < 20; i++)); do
        [[ -z $FOUND_WINDOW ]] || return 0
        is_running "$pid" || return 1
        FOUND_WINDOW=$(DISPLAY=$XVFB_DISPLAY timeout 1 xdotool search --sync --name "^$name\$" |
            head -n 1) || true
    done
    [[ -n $FOUND_WINDOW ]] || return 2
}
