# What the window tests share: starting tarvelo on the display XVFB_DISPLAY in the folder
# $work and finding its window, ending it, and failing with its output. Source this file after
# xvfb-session.bash, with tarvelo (the program) and work set.

# The sanitizer build reports leaks of the X and SDL libraries at exit, which are not ours.
tarvelo_asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
unset SDL_VIDEODRIVER
TARVELO_PID=
# Logs in $work shown on a failure, besides tarvelo's output.
FAIL_LOGS=()

fail() {
    local log
    echo "FAIL: $*" >&2
    for log in tarvelo.out "${FAIL_LOGS[@]}"; do
        if [[ -s $work/$log ]]; then
            echo "--- $log:" >&2
            cat "$work/$log" >&2
        fi
    done
    exit 1
}

stop_tarvelo() {
    if [[ -n $TARVELO_PID ]] && is_running "$TARVELO_PID"; then
        kill "$TARVELO_PID" 2>/dev/null || true
        wait "$TARVELO_PID" 2>/dev/null || true
    fi
}

# Starts the program with its output in $work/tarvelo.out and sets WINDOW to its window.
start_tarvelo() {
    (cd "$work" && exec env DISPLAY="$XVFB_DISPLAY" ASAN_OPTIONS="$tarvelo_asan_options" \
        "$tarvelo" </dev/null >"$work/tarvelo.out" 2>&1) &
    TARVELO_PID=$!
    local status=0
    wait_for_window "$TARVELO_PID" TARVELO || status=$?
    ((status != 1)) || fail "tarvelo ended before its window appeared"
    ((status != 2)) || fail "no window named TARVELO appeared within 20 s"
    WINDOW=$FOUND_WINDOW
}
