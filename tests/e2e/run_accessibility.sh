#!/usr/bin/env bash
# Runs the real program in a private X server with the accessibility bus of a private D-Bus
# session, and meets it as a screen-reader user does:
#   run_accessibility.sh VIRELDA X_CLOSE read     names, reading order, values in the readouts'
#                                                 units after keys and after the Value
#                                                 interface, the plan's words, the status line
#   run_accessibility.sh VIRELDA X_CLOSE orca     what Orca speaks on a Tab walk and after
#                                                 changes, with a speech server of the run's
#                                                 own (skipped, 77, without Orca)
#   run_accessibility.sh VIRELDA X_CLOSE session  Initialise, Begin Play, a move and Stop Play
#                                                 by accessible actions only, the sound recorded
#                                                 on a PulseAudio null sink; then a close
#                                                 (skipped, 77, without the PulseAudio server)
set -euo pipefail
program=$1
x_close=$2
mode=$3
here=$(dirname "$0")
# shellcheck source=private_session.sh
source "$here/private_session.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
# The distribution's Python, which holds pyatspi, whatever else is first on the PATH.
python=/usr/bin/python3
require_tools Xvfb xdotool dbus-launch sox speech-dispatcher accessibility
[ "$mode" != session ] || skip_without_pulseaudio
if [ "$mode" = orca ] && ! command -v orca > /dev/null; then
    echo "SKIP: Orca is not installed"
    exit 77
fi

work=$(mktemp -d)
xvfb_pid=
bus_pid=
dbus_pid=
speech_pid=
orca_pid=
record_pid=
app_pid=
cleanup() {
    end_run "$work" "$app_pid" "$record_pid" "$orca_pid" "$speech_pid" "$bus_pid" "$dbus_pid" \
        "$xvfb_pid"
}
trap cleanup EXIT
# A run stopped from outside ends what it started too.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mark_run "$work"

start_private_x "$work"
use_private_home "$work"

if [ "$mode" = session ]; then
    start_pulseaudio "$work" test
    export ALSOFT_DRIVERS=pulse
else
    export ALSOFT_DRIVERS=null
fi
export ALSOFT_CONF=/dev/null

# The session bus, and on it the accessibility bus that screen readers and programs meet on.
eval "$(dbus-launch --sh-syntax)"
dbus_pid=$DBUS_SESSION_BUS_PID
start_accessibility_bus "$work"

# A speech server of the run's own, before Orca, with one output that cannot fail: its dummy
# module, which only plays a recorded message, and that to ALSA's null device. The system's
# configuration would load every synthesiser installed; one that dies (espeak-ng finding no
# sound server) leaves the server, and Orca waiting on its answer, hanging. Clients may not
# start a server of their own (SPEECHD_CMD): one gone stays gone, and Orca goes on silent.
start_speech_server() {
    local conf=$work/speech socket=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
    mkdir -p "$conf/modules" "$conf/log" "$XDG_RUNTIME_DIR/speech-dispatcher"
    printf '%s\n' 'AudioOutputMethod "alsa"' 'AudioALSADevice "null"' \
        'AddModule "dummy" "sd_dummy" "dummy.conf"' 'DefaultModule dummy' > "$conf/speechd.conf"
    : > "$conf/modules/dummy.conf"
    # AUDIODEV: the device the dummy module's player (sox's play) writes to.
    AUDIODEV=null speech-dispatcher --run-single --timeout 0 --config-dir "$conf" \
        --log-dir "$conf/log" --communication-method unix_socket --socket-path "$socket" \
        --pid-file "$conf/speech-dispatcher.pid" > "$conf/server.out" 2>&1 &
    speech_pid=$!
    for _ in $(seq 100); do
        [ -S "$socket" ] && break
        running "$speech_pid" || break
        sleep 0.1
    done
    if ! [ -S "$socket" ] || ! running "$speech_pid"; then
        cat "$conf/server.out" "$conf/log/"*.log >&2
        fail "the speech server did not start"
    fi
    export SPEECHD_ADDRESS="unix_socket:$socket" SPEECHD_CMD=/bin/false SPEECH_PID=$speech_pid
}

# True while an Orca of this user runs, other than ours ($orca_pid). One that ended still shows
# until its parent collects it, which for one left by a killed run is init, in its own time.
other_orca() {
    local pid
    for pid in $(pgrep -u "$(id -u)" -x orca); do
        [ "$pid" != "$orca_pid" ] && running "$pid" && return 0
    done
    return 1
}

if [ "$mode" = orca ]; then
    # Orca runs once per user: one already running (a user's own screen reader) is left alone,
    # and the test is skipped.
    if other_orca; then
        echo "SKIP: another Orca runs for this user"
        exit 77
    fi
    start_speech_server
    # Orca writes every utterance to its debug file, which is what the test reads.
    orca --debug-file "$work/orca.log" > "$work/orca.out" 2>&1 &
    orca_pid=$!
    export ORCA_PID=$orca_pid
    for _ in $(seq 300); do
        grep -aq 'SPEECH OUTPUT' "$work/orca.log" 2> /dev/null && break
        running "$orca_pid" || break
        sleep 0.1
    done
    if ! running "$orca_pid"; then
        cat "$work/orca.out"
        if other_orca; then
            echo "SKIP: another Orca runs for this user"
            exit 77
        fi
        fail "Orca ended at its start"
    fi
    grep -aq 'SPEECH OUTPUT' "$work/orca.log" || fail "Orca said nothing within 30 s of its start"
fi

# Most desktops switch the bridge on with the screen reader; here it is asked for.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
(cd / && exec "$program") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
    || { cat "$work/app.log"; fail "no window appeared"; }
xdotool windowfocus --sync "$wid"
export WID=$wid

reader() { "$python" "$here/read_accessible.py" "$@"; }

# The session's sound: the null sink recorded from Initialise on, as heard.raw (in the form
# private_session.sh's recordings have).

# Levels, as heard_levels prints them, of the recording's bytes FROM to TO.
levels_between() {
    dd if="$work/heard.raw" of="$work/part.raw" iflag=skip_bytes,count_bytes bs=64K skip="$1" \
        count="$(($2 - $1))" status=none
    heard_levels "${raw[@]}" "$work/part.raw"
}
# True when the last 0.4 s, longer than one loop of the sound, meet CONDITION (awk, on l and r).
sounds_now() {
    local to seconds l r
    to=$(recorded heard)
    read -r seconds l r < <(levels_between $((to > 76800 ? to - 76800 : 0)) "$to")
    awk -v l="$l" -v r="$r" "BEGIN { exit !($1) }"
}
# Waits until the sink sounds as CONDITION says (once the change has reached it), then takes
# the two seconds that follow, which are what is measured: their levels from the first sound
# on go to $left and $right.
#   take NAME CONDITION MESSAGE
left=
right=
take() {
    local from seconds
    wait_until 10 "$3" sounds_now "$2"
    from=$(recorded heard)
    wait_until 10 "the recording of the sink stopped" grown_to heard $((from + 2 * bytes_per_second))
    read -r seconds left right < <(levels_between "$from" $((from + 2 * bytes_per_second)))
    echo "$1: $seconds s of sound, RMS left $left, right $right"
}

case "$mode" in
read)
    reader dump
    reader check || fail "the window is not told as expected"
    ;;
orca)
    reader orca "$work/orca.log" || { cat "$work/orca.out"; fail "Orca does not speak as expected"; }
    running "$speech_pid" || { cat "$work/speech/log/"*.log; fail "the speech server ended"; }
    ;;
session)
    parecord --device=test.monitor --raw --format=s16le --rate=48000 --channels=2 \
        --latency-msec=20 "$work/heard.raw" &
    record_pid=$!
    reader press Initialise || fail "Initialise"
    reader press "Begin Play" || fail "Begin Play"
    take "at angle 0" 'r > 0.005 && r > 1.5 * l' "no sound louder on the right after Begin Play"
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(r > 0.005 && r > 1.5 * l) }' \
        || fail "at angle 0 the sound is not louder on the right"
    reader set Angle 180 || fail "setting the angle"
    take "at angle 180" 'l > 0.005 && l > 1.5 * r' "the sound did not move to the left"
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(l > 0.005 && l > 1.5 * r) }' \
        || fail "at angle 180 the sound is not louder on the left"
    reader press "Stop Play" || fail "Stop Play"
    take "stopped" 'l < 0.0005 && r < 0.0005' "the sound did not stop after Stop Play"
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(l < 0.0005 && r < 0.0005) }' \
        || fail "the sound goes on after Stop Play"
    kill "$record_pid"
    wait "$record_pid" || true
    record_pid=
    # A close as the window manager sends it (Alt+F4 on a desktop).
    close_window "$wid"
    finish
    cat "$work/app.log"
    [ "$code" -eq 0 ] || fail "exit code $code after the close"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode"
