# Sourced by the end-to-end scripts: a private X server and home for one run, inside the
# run's own folder ($work), the waits on the program's windows and its end, and its status line
# read on the accessibility bus. The caller defines fail(), sets $x_close to the x_close program
# before closing a window, and ends $xvfb_pid and $watch_pid when it ends.

# start_private_x WORK and close_window WID, shared with the benchmarks and the package check.
# shellcheck source=../../scripts/lib/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x_session.sh"

# Runs COMMAND every 0.1 s until it succeeds; after SECONDS fails with MESSAGE, followed by what
# LOG holds then (a helper's own words on why it did not come up).
#   wait_until [--log LOG] SECONDS MESSAGE COMMAND...
wait_until() {
    local log=
    if [ "$1" = --log ]; then
        log=$2
        shift 2
    fi
    local seconds=$1 message=$2
    shift 2
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    "$@" || fail "$message${log:+: $(cat "$log" 2> /dev/null)}"
}

# True when the program ($app_pid) shows N windows: its main window, and its boxes and menus.
shows_windows() {
    [ "$(xdotool search --onlyvisible --pid "$app_pid" 2> /dev/null | wc -l)" -eq "$1" ]
}

# HOME, its XDG folders and XDG_RUNTIME_DIR inside the run's folder, so no user setting of Qt,
# OpenAL Soft or PulseAudio comes in (nor a user's HRTF data sets, which the engine finds under
# XDG_DATA_HOME), and what the program makes in its cache goes nowhere else.
use_private_home() {
    local work=$1
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
    export XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
}

# Fails unless every TOOL is there, each a command or a program's path; the word accessibility
# stands for the accessibility bus and Python's pyatspi, which the status line's reader needs.
#   require_tools TOOL...
require_tools() {
    local tool
    for tool in "$@"; do
        case $tool in
        accessibility)
            [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is missing; scripts/setup.sh installs it"
            /usr/bin/python3 -c 'import pyatspi' 2> /dev/null || fail "python3-pyatspi is missing; scripts/setup.sh installs it"
            ;;
        *) command -v "$tool" > /dev/null || fail "$tool is missing; scripts/setup.sh installs it" ;;
        esac
    done
}

# What the program ($work/app.log) printed, without the engine's own log lines.
program_log() { grep -v -e '^\[ALSOFT\]' -e '^AL lib:' "$work/app.log" || true; }

# The status line's words, each time they change, in $work/status ("MS<TAB>LINE | LINE ..."),
# read on the accessibility bus by a reader whose process is $watch_pid.
status_log=
watch_status() {
    status_log=$work/status
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/read_accessible.py" watch > "$status_log" \
        2> "$work/watch.log" &
    watch_pid=$!
    wait_until --log "$work/watch.log" 20 "the status line cannot be read" test -s "$status_log"
}
# What a failed run shows: the status line's last LINES changes and the program's last words.
#   tell_last_words LINES
tell_last_words() {
    if [ -s "${status_log:-}" ]; then echo "status line, last words:"; tail -n "$1" "$status_log"; fi >&2
    if [ -s "${work:-}/app.log" ]; then echo "the program printed:"; program_log | tail -n 20; fi >&2
}
status_now() { tail -n 1 "$status_log" | cut -f 2-; }
status_has() { status_now | grep -qF -- "$1"; }
status_starts() { [ "$(status_now | awk -F ' [|] ' '{ print $1 }')" = "$1" ]; }

# Fails unless the program runs on with its window alone: no box came up.
#   expect_running WHAT
expect_running() {
    kill -0 "$app_pid" 2> /dev/null || fail "$1: the program ended"
    sleep 0.3
    shows_windows 1 || fail "$1: the window is not alone on the screen"
}
# Ends the status line's reader and closes the window as a window manager would: exit 0.
close_program() {
    kill "$watch_pid" 2> /dev/null || true
    wait "$watch_pid" 2> /dev/null || true
    watch_pid=
    close_window "$wid"
    finish
    [ "$code" -eq 0 ] || fail "exit code $code after the close"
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
# PULSE_SERVER, PULSE_CLIENTCONFIG (no autospawn) and PIPEWIRE_RUNTIME_DIR, so pactl, parecord
# and the program reach this server and no other; start_pipewire also exports the
# DBUS_SESSION_BUS_ADDRESS of its session. $sound_server names the server (pulseaudio or
# pipewire); $server_pids holds its processes' ids. kill_sound_server kills them all at once,
# as a crash would; restart_sound_server WORK SINK [SINK2] starts the same server again with the
# same sinks (PipeWire on the same D-Bus session), as a user's desktop does after a crash;
# stop_sound_server kills it and ends the D-Bus session too: call it from the cleanup trap (a
# second call does nothing). A server that ends, or does not answer within
# 10 s, calls fail after printing its log.
sound_server=
server_pids=
server_dbus_pid=

# Ends the run as skipped (CTest's 77) when there is no PulseAudio server to start: where it
# would take PipeWire's whole set away, scripts/setup.sh goes without it.
skip_without_pulseaudio() {
    local found
    found=$(command -v pulseaudio) && [ -x "$found" ] && return 0
    echo "SKIP: no PulseAudio server here (pulseaudio is not installed; scripts/setup.sh goes without it where it would remove PipeWire's packages)"
    exit 77
}

# Sends every client to the sockets in $XDG_RUNTIME_DIR only: a PulseAudio client to pulse/native
# (never starting a server of its own), a PipeWire client to pipewire-0.
# Opens the status line's menu with the keyboard and goes down its "Output device" list to the
# output at INDEX (1 is the first after "Default"), for Return to choose. The status line is the
# last tab stop, just before the plan, which must have the focus; Shift+F10 opens its menu, and
# each menu is a window of its own.
#   point_output_menu_at INDEX
point_output_menu_at() {
    xdotool key shift+Tab shift+F10
    wait_until 10 "the status line's menu did not open" shows_windows 2
    xdotool key Down Right
    wait_until 10 "the menu of output devices did not open" shows_windows 3
    for _ in $(seq "$1"); do xdotool key Down; done
}

# Starts the accessibility bus on the session bus and waits until it answers; its launcher's
# process is $bus_pid, for the run to end.
#   start_accessibility_bus WORK
bus_pid=
a11y_bus_answers() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        > /dev/null 2>&1
}
start_accessibility_bus() {
    : > "$1/at-spi.log"
    /usr/libexec/at-spi-bus-launcher --launch-immediately > "$1/at-spi.log" 2>&1 &
    bus_pid=$!
    wait_until --log "$1/at-spi.log" 10 "the accessibility bus did not start" a11y_bus_answers
}

# The accessibility bus on the session bus: the sound server's own (start_pipewire's), or one
# started for the run ($dbus_pid). Then the program's environment as a user's desktop gives it:
# the engine's own choice of backend and no configuration file of the user's, no JACK server
# started for it, and Qt's widgets told on the accessibility bus.
#   start_desktop_session WORK
dbus_pid=
start_desktop_session() {
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        eval "$(dbus-launch --sh-syntax)" || fail "dbus-launch did not start a session bus"
        dbus_pid=$DBUS_SESSION_BUS_PID
    fi
    start_accessibility_bus "$1"
    unset ALSOFT_DRIVERS
    export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ALSOFT_CONF=/dev/null
    export JACK_NO_START_SERVER=1
}

# The sinks' monitors recorded as they sound, one stereo frame of 16 bits at 48000 Hz in every
# four bytes ($raw tells sox so), into $work/NAME.raw; $recording_ms is when the latest began.
# A recording ends with its server. The recordings stay on their sinks: PulseAudio moves one on
# the default sink's monitor along with the default unless a default source is set (first's
# monitor: the runs that record name their sinks first and second), WirePlumber unless the
# recording may not be moved. stop_recording ends them all.
#   record SINK [NAME]   NAME: SINK unless told
# shellcheck disable=SC2034 # read by the scripts that source this
raw=(-t raw -e signed-integer -b 16 -r 48000 -c 2)
# shellcheck disable=SC2034
bytes_per_second=192000
record_pids=()
# shellcheck disable=SC2034 # read by the scripts that source this
recording_ms=
now_ms() { date +%s%3N; }
record() {
    pactl set-default-source first.monitor || fail "pactl set-default-source failed"
    recording_ms=$(now_ms)
    parecord --device="$1.monitor" --raw --format=s16le --rate=48000 --channels=2 \
        --latency-msec=20 --property=node.dont-reconnect=true "$work/${2:-$1}.raw" &
    record_pids+=($!)
}
stop_recording() {
    local pid
    for pid in "${record_pids[@]}"; do kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true; done
    record_pids=()
}
# The length of recording NAME so far, in whole frames.
recorded() {
    local size
    size=$(stat -c %s "$work/$1.raw" 2> /dev/null) || size=0
    echo $((size - size % 4))
}
#   grown_to NAME BYTES
grown_to() { [ "$(recorded "$1")" -ge "$2" ]; }

use_private_sockets() {
    local work=$1
    printf 'autospawn = no\n' > "$work/client.conf"
    export PULSE_CLIENTCONFIG="$work/client.conf" PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
    unset PIPEWIRE_REMOTE
}

# True while every process of the server runs.
server_running() {
    local pid
    # shellcheck disable=SC2086 # one id per word
    for pid in $server_pids; do kill -0 "$pid" 2> /dev/null || return 1; done
}

# Waits until `pactl info` answers; prints the logs given and fails if it never does.
await_pactl() {
    for _ in $(seq 100); do
        pactl info > /dev/null 2>&1 && return 0
        server_running || break
        sleep 0.1
    done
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

# True while the program has a stream on the server: Initialise opened the output.
has_stream() {
    [ -n "$(pactl list short sink-inputs 2> /dev/null)" ]
}

# The program's stream on the server (pactl's index), and the sink it plays on.
stream_id() { pactl list short sink-inputs | awk 'NR == 1 { print $1 }'; }
stream_sink() {
    local sink
    sink=$(pactl list short sink-inputs | awk 'NR == 1 { print $2 }')
    pactl list short sinks | awk -v s="$sink" '$1 == s { print $2 }'
}

# Property KEY of a stream (by pactl's index) or a sink (by name), as pactl lists it.
#   pulse_property sink-input|sink INDEX|NAME KEY
pulse_property() {
    LC_ALL=C pactl list "$1s" | awk -v kind="$1" -v want="$2" -v key="$3" '
        /^[^ \t]/ { inside = kind == "sink-input" && $0 == "Sink Input #" want }
        kind == "sink" && $1 == "Name:" { inside = $2 == want }
        inside && $1 == key && $2 == "=" { gsub(/"/, "", $3); print $3; exit }'
}

# Moves stream ID to SINK as the desktop's per-application menu does; fails if the server
# refuses. PulseAudio moves it before pactl returns. pipewire-pulse writes the move into the
# session's metadata for WirePlumber to follow, but acknowledges it before that write has left,
# and a client that disconnects at once loses it now and then, most often on a busy machine: a
# pactl's does, a desktop's menu, connected for good, does not. On PipeWire the move is written
# into the metadata here, as pipewire-pulse writes it (the sink's id as the stream node's
# target.node, its serial as target.object); pw-metadata waits for the server. Either way the
# caller waits for the stream to arrive.
#   move_stream_to ID SINK
move_stream_to() {
    local id=$1 sink=$2 node target serial
    if [ "$sound_server" = pipewire ]; then
        node=$(pulse_property sink-input "$id" object.id)
        target=$(pulse_property sink "$sink" object.id)
        serial=$(pulse_property sink "$sink" object.serial)
        [ -n "$node" ] && [ -n "$target" ] && [ -n "$serial" ] \
            || fail "no PipeWire ids for the stream $id ('$node') and the sink $sink ('$target', '$serial')"
        pw-metadata -n default "$node" target.node "$target" Spa:Id > /dev/null \
            && pw-metadata -n default "$node" target.object "$serial" Spa:Id > /dev/null \
            || fail "pw-metadata could not move the stream $id to $sink"
    else
        pactl move-sink-input "$id" "$sink" || fail "pactl move-sink-input $id $sink failed"
    fi
}

start_pulseaudio() {
    local work=$1
    shift
    sound_server=pulseaudio
    use_private_sockets "$work"
    local loads=(--load=module-native-protocol-unix) sink
    for sink in "$@"; do loads+=(--load="module-null-sink sink_name=$sink rate=48000 channels=2"); done
    pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n "${loads[@]}" \
        >> "$work/pulseaudio.log" 2>&1 &
    server_pids=$!
    await_pactl "$work/pulseaudio.log"
    await_sinks "$@"
}

start_pipewire() {
    local work=$1
    shift
    sound_server=pipewire
    use_private_sockets "$work"
    # wireplumber keeps its state, the default sink among it, under the private home.
    eval "$(dbus-launch --sh-syntax)" || fail "dbus-launch did not start a session bus"
    server_dbus_pid=$DBUS_SESSION_BUS_PID
    run_pipewire "$work" "$@"
}

# pipewire, wireplumber and pipewire-pulse on the D-Bus session start_pipewire started, with
# null sinks; their logs grow at each start.
run_pipewire() {
    local work=$1
    shift
    # A killed server leaves its socket behind: waiting for it would not wait at all.
    rm -f "$XDG_RUNTIME_DIR/pipewire-0"
    pipewire >> "$work/pipewire.log" 2>&1 &
    server_pids=$!
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
        server_running || break
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || { cat "$work/pipewire.log" >&2; fail "pipewire did not start"; }
    # Without systemd-logind (a minimal system, a container) WirePlumber 0.4 quits as soon as its
    # Bluetooth monitor asks for it; these runs need no Bluetooth. 0.5 reads no such file.
    mkdir -p "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
    printf 'bluez_monitor.properties["with-logind"] = false\n' \
        > "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/80-no-logind.lua"
    wireplumber >> "$work/wireplumber.log" 2>&1 &
    server_pids="$server_pids $!"
    pipewire-pulse >> "$work/pipewire-pulse.log" 2>&1 &
    server_pids="$server_pids $!"
    await_pactl "$work/pipewire.log" "$work/wireplumber.log" "$work/pipewire-pulse.log"
    local sink
    for sink in "$@"; do
        pactl load-module module-null-sink "sink_name=$sink" rate=48000 channels=2 > /dev/null \
            || fail "pipewire-pulse did not load a null sink $sink"
    done
    await_sinks "$@"
}

restart_sound_server() {
    local work=$1
    shift
    case "$sound_server" in
    pulseaudio) start_pulseaudio "$work" "$@" ;;
    pipewire) run_pipewire "$work" "$@" ;;
    *) fail "no sound server to start again" ;;
    esac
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

# What a two-channel recording holds from its first sound on: prints "SECONDS LEFT RIGHT",
# how long that part lasts and the RMS level of each channel over it (0 0 0 for silence).
# The first second of a server's recording may be empty while its sink wakes, and a wave
# file's take starts before the sound does: neither counts. Sox options before FILE describe a
# file without a header; a file still being written is read as far as it goes.
heard_levels() {
    local from_sound=(silence 1 0.01 0.1%) seconds left right
    seconds=$(sox "$@" -n "${from_sound[@]}" stat 2>&1 | awk '/^Length/ {print $3}')
    left=$(sox "$@" -n "${from_sound[@]}" remix 1 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    right=$(sox "$@" -n "${from_sound[@]}" remix 2 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    # Silence leaves no samples, and sox then prints nan for the levels.
    awk -v s="$seconds" -v l="$left" -v r="$right" 'function n(x) { return x ~ /^[0-9.]+$/ ? x : 0 }
        BEGIN { print n(s), n(l), n(r) }'
}

# Waits until the command given, which prints what heard_levels prints, finds at least
# $sound_seconds of sound (1 unless set).
sound_seconds=1
await_sound() {
    local levels
    for _ in $(seq 100); do
        levels=$("$@")
        awk -v s="${levels%% *}" -v want="$sound_seconds" 'BEGIN { exit !(s >= want) }' && return 0
        sleep 0.1
    done
    fail "no ${sound_seconds} s of sound in the recording (heard: $levels)"
}

# OpenAL Soft's wave writer begins its file again at each device reset. 1.19 rewinds and writes
# over it. 1.24 writes the new header where the last take's samples began (just after the length
# it filled in for them) and then appends the new samples at the end of the file: between the
# header and them lie the old take's samples beyond the header's size, and since the header is
# not a whole number of frames, reading on from it would start mid-frame, its channels swapped.
# Copies the last take, what played after the last reset, to OUT: that header, then the samples
# from where the file ended at the reset.
#   last_wave_take FILE OUT
last_wave_take() {
    python3 - "$1" "$2" << 'EOF_TAKE' || fail "$1 holds no wave take"
import struct, sys
data = open(sys.argv[1], 'rb').read()
start = data.rfind(b'WAVEfmt ') - 8
if start < 0:
    sys.exit(1)
fmt_size = struct.unpack_from('<I', data, start + 16)[0]
samples = start + 20 + fmt_size + 8
if data[samples - 8:samples - 4] != b'data':
    sys.exit(1)
header = bytearray(data[start:samples])
# The length filled in for the take before, where 1.24 puts the next header; none before the
# first take, or where nothing played.
before = struct.unpack_from('<I', data, start - 4)[0] if start >= 4 else 0xFFFFFFFF
if before != 0xFFFFFFFF:
    samples = max(samples, start + before)
take = data[samples:]
struct.pack_into('<I', header, 4, len(header) - 8 + len(take))
struct.pack_into('<I', header, len(header) - 4, len(take))
open(sys.argv[2], 'wb').write(header + take)
EOF_TAKE
}

# True while process PID runs; one that ended and waits for its parent to collect it does not.
running() {
    local stat
    read -r stat 2> /dev/null < "/proc/$1/stat" || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

# Ends the processes given (empty ids are skipped): SIGTERM, then SIGKILL for those still
# running after 5 s, as a speech server that waits on a module of its own may be.
#   end_processes PID...
end_processes() {
    local pid left
    for pid in "$@"; do
        # A stopped process takes its SIGTERM once it goes on.
        [ -n "$pid" ] && kill -TERM "$pid" 2> /dev/null && kill -CONT "$pid" 2> /dev/null || true
    done
    for _ in $(seq 50); do
        left=
        for pid in "$@"; do
            [ -n "$pid" ] && running "$pid" && left=$pid
        done
        [ -z "$left" ] && break
        sleep 0.1
    done
    for pid in "$@"; do
        [ -n "$pid" ] && running "$pid" && kill -9 "$pid" 2> /dev/null || true
    done
}

# The mark of a run: its shell's id and start time, which no later process shares.
run_mark() {
    local stat fields
    read -r stat < "/proc/$1/stat" || return 1
    read -ra fields <<< "${stat##*) }"
    echo "$1-${fields[19]}"
}

# Prints the id of every process marked by mark_run, with its mark, one "PID MARK" a line.
marked_processes() {
    local dir var
    for dir in /proc/[0-9]*; do
        [ "${dir#/proc/}" = "$$" ] && continue
        while IFS= read -r -d '' var; do
            if [ "${var%%=*}" = VIRELDA_E2E_RUN ]; then
                echo "${dir#/proc/} ${var#*=}"
                break
            fi
        done 2> /dev/null < "$dir/environ" || true
    done
}

# Orca writes its process title over its environment, and its mark with it: an Orca is told by
# its debug file instead, open in a run's folder that holds the run's mark (WORK/mark). Prints
# "PID MARK" for each such Orca of this user.
marked_orcas() {
    local pid fd file mark
    for pid in $(pgrep -u "$(id -u)" -x orca); do
        for fd in "/proc/$pid/fd/"*; do
            file=$(readlink "$fd" 2> /dev/null) || continue
            [ -f "${file%/*}/mark" ] && read -r mark 2> /dev/null < "${file%/*}/mark" || continue
            echo "$pid $mark"
            break
        done
    done
}

# Marks every process that the run starts from here on, so that end_run finds them all, those
# that left their parent included (a session bus, a server spawned by a client, the children
# of either); the mark goes to WORK/mark too. Ends first what earlier runs that were killed
# before their end left behind: processes whose mark names a shell that is gone.
#   mark_run WORK
mark_run() {
    local pid mark stale=()
    while read -r pid mark; do
        [ "$(run_mark "${mark%%-*}" 2> /dev/null)" = "$mark" ] || stale+=("$pid")
    done < <(marked_processes; marked_orcas)
    [ ${#stale[@]} -eq 0 ] || echo "ending ${#stale[@]} processes left by an earlier run" >&2
    end_processes "${stale[@]}"
    # Their parent now is init, which collects them in its own time; until then Orca counts one
    # that ended as running and does not start.
    for pid in "${stale[@]}"; do
        for _ in $(seq 100); do
            [ -e "/proc/$pid" ] || break
            sleep 0.1
        done
    done
    VIRELDA_E2E_RUN=$(run_mark $$)
    export VIRELDA_E2E_RUN
    echo "$VIRELDA_E2E_RUN" > "$1/mark"
}

# Ends a run: ends the processes given (empty ids are skipped), stops its sound server if it
# started one, ends what else it started if mark_run marked it, waits for all of them and
# removes the run's folder. For the EXIT trap:
#   end_run WORK PID...
end_run() {
    local work=$1 pid mark left=()
    shift
    end_processes "$@"
    stop_sound_server
    if [ -n "${VIRELDA_E2E_RUN:-}" ]; then
        while read -r pid mark; do
            [ "$mark" = "$VIRELDA_E2E_RUN" ] && left+=("$pid")
        done < <(marked_processes)
        end_processes "${left[@]}"
    fi
    wait 2> /dev/null || true
    rm -rf "$work"
}
