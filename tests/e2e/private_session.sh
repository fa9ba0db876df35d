# Sourced by the end-to-end scripts: a private X server and a private home for one run, both
# inside the run's own folder. The caller defines fail() and kills $xvfb_pid when it ends.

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
