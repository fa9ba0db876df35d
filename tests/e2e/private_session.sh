# Sourced by the end-to-end scripts: a private X server and home for one run, inside the
# run's own folder, and the waits on the program's windows and its end. The caller defines
# fail() and kills $xvfb_pid when it ends.

# Starts Xvfb on the first free display number and points DISPLAY at it.
start_private_x() {
    local work=$1
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
}

# HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside the run's folder, so no user setting of Qt,
# OpenAL Soft or PulseAudio comes in.
use_private_home() {
    local work=$1
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
}

# Waits for a window other than the main one ($wid), named $1; its id goes to $box.
box=
await_box() {
    box=
    for _ in $(seq 100); do
        box=$(xdotool search --onlyvisible --name "^$1\$" | grep -v "^$wid\$" | head -n 1) && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "no box named $1 appeared"
}

# Waits for the program ($app_pid) to end by itself; its exit code goes to $code.
code=
finish() {
    for _ in $(seq 100); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null && fail "the program did not end"
    code=0
    wait "$app_pid" || code=$?
    app_pid=
}
