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

# Sound servers of a run's own, without speakers: every sink is a null sink of 48000 Hz in two
# channels, heard by recording its monitor (parecord --device=SINK.monitor). Call
# use_private_home first: the servers' sockets live in its XDG_RUNTIME_DIR, their logs in WORK.
#   start_pulseaudio WORK SINK [SINK2]  a PulseAudio server
#   start_pipewire WORK SINK [SINK2]    pipewire, wireplumber and pipewire-pulse, on a D-Bus
#                                       session of their own
# Either returns once SINK (and SINK2) exist and SINK is the default output. It exports
# PULSE_SERVER and PULSE_CLIENTCONFIG (no autospawn), so pactl, parecord and the program reach
# this server and no other; start_pipewire also exports PIPEWIRE_RUNTIME_DIR and the
# DBUS_SESSION_BUS_ADDRESS of its session. $sound_server names the server (pulseaudio or
# pipewire); $server_pids holds its processes' ids. kill_sound_server kills them all at once,
# as a crash would; stop_sound_server does that and ends the D-Bus session too: call it from
# the cleanup trap (a second call does nothing). A server that does not answer within 10 s
# calls fail, after printing its log.
sound_server=
server_pids=
server_dbus_pid=

# Sends the client tools to the server at $XDG_RUNTIME_DIR/pulse/native only.
use_private_pulse_socket() {
    local work=$1
    printf 'autospawn = no\n' > "$work/client.conf"
    export PULSE_CLIENTCONFIG="$work/client.conf" PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
}

# Waits until `pactl info` answers; prints the logs given and fails if it never does.
await_pactl() {
    for _ in $(seq 100); do pactl info > /dev/null 2>&1 && return 0; sleep 0.1; done
    cat "$@" >&2
    fail "$sound_server did not answer"
}

# Waits until the sinks named exist and the first is the default one.
await_sinks() {
    local sink
    for sink in "$@"; do
        for _ in $(seq 100); do
            pactl list short sinks 2> /dev/null | cut -f 2 | grep -qx "$sink" && break
            sleep 0.1
        done
        pactl list short sinks | cut -f 2 | grep -qx "$sink" || fail "no sink $sink on $sound_server"
    done
    # The default is kept by the session manager, which may still be starting: ask until it holds.
    for _ in $(seq 100); do
        pactl set-default-sink "$1" > /dev/null 2>&1 || true
        [ "$(pactl get-default-sink 2> /dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 did not become the default output of $sound_server"
}

start_pulseaudio() {
    local work=$1
    shift
    sound_server=pulseaudio
    use_private_pulse_socket "$work"
    local loads=(--load=module-native-protocol-unix) sink
    for sink in "$@"; do loads+=(--load="module-null-sink sink_name=$sink rate=48000 channels=2"); done
    pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n "${loads[@]}" \
        > "$work/pulseaudio.log" 2>&1 &
    server_pids=$!
    await_pactl "$work/pulseaudio.log"
    await_sinks "$@"
}

start_pipewire() {
    local work=$1
    shift
    sound_server=pipewire
    use_private_pulse_socket "$work"
    export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
    unset PIPEWIRE_REMOTE
    # wireplumber keeps its state (the chosen default sink among it) under the private home.
    eval "$(dbus-launch --sh-syntax)" || fail "dbus-launch did not start a session bus"
    server_dbus_pid=$DBUS_SESSION_BUS_PID
    pipewire > "$work/pipewire.log" 2>&1 &
    server_pids=$!
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || { cat "$work/pipewire.log" >&2; fail "pipewire did not start"; }
    wireplumber > "$work/wireplumber.log" 2>&1 &
    server_pids="$server_pids $!"
    pipewire-pulse > "$work/pipewire-pulse.log" 2>&1 &
    server_pids="$server_pids $!"
    await_pactl "$work/pipewire.log" "$work/wireplumber.log" "$work/pipewire-pulse.log"
    local sink
    for sink in "$@"; do
        pactl load-module module-null-sink "sink_name=$sink" rate=48000 channels=2 > /dev/null \
            || fail "pipewire-pulse did not load a null sink $sink"
    done
    await_sinks "$@"
}

kill_sound_server() {
    local pid
    # shellcheck disable=SC2086 # one id per word
    for pid in $server_pids; do kill -9 "$pid" 2> /dev/null || true; done
    for pid in $server_pids; do wait "$pid" 2> /dev/null || true; done
    server_pids=
}

stop_sound_server() {
    kill_sound_server
    [ -n "$server_dbus_pid" ] && kill "$server_dbus_pid" 2> /dev/null || true
    server_dbus_pid=
}
