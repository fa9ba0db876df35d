# shellcheck shell=bash
# Sourced by the end-to-end tests, the benchmarks and the package checks: a private X server of
# their own, and a close request for a window as a window manager sends it. The caller defines
# fail(), which must not return.

# Starts Xvfb on the first free display number, points DISPLAY at it and puts its id in
# $xvfb_pid; its log goes to WORK/xvfb.log. The screen is 1024x768x24 unless given.
# An X server resets each time its last client leaves, as the runs' short xdotool calls do before
# the program starts, and a client that connects meanwhile may find no display (3 of 2000 such
# calls on a busy machine): this one never resets.
#   start_private_x WORK [SCREEN]
xvfb_pid=
start_private_x() {
    local work=$1 screen=${2:-1024x768x24} fd
    exec {fd}> "$work/display"
    Xvfb -displayfd "$fd" -noreset -screen 0 "$screen" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec {fd}>&-
    # Xvfb writes the display number once it accepts clients.
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2> /dev/null || break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start within 10 s: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"
}

# Ends the X server that start_private_x started (a second call does nothing).
stop_private_x() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
    xvfb_pid=
}

# Asks the window WID to close with WM_DELETE_WINDOW, as a window manager's close button does, so
# the program runs its own close path (the private server has no window manager; xdotool's
# windowclose destroys the window instead). The request is sent by x_close, built with the tests
# (tests/e2e/x_close.cpp): set $x_close to its path first.
#   close_window WID
x_close=${x_close:-}
close_window() {
    [ -n "$x_close" ] && [ -x "$x_close" ] || fail "no x_close program at '$x_close' (a build with the tests has one)"
    "$x_close" "$1" || fail "x_close could not ask window $1 to close"
}
