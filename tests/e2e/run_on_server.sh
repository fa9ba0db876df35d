#!/usr/bin/env bash
# Runs the real program on a sound server of its own (a null sink, recorded from its monitor)
# in a private X server, driven from the keyboard:
#   run_on_server.sh VIRELDA X_CLOSE SERVER play    Alt+I, Alt+B, close: exit 0, louder on the right
#   run_on_server.sh VIRELDA X_CLOSE SERVER change  the server dies during playback, then one
#                                                   angle step: no box, the window stays and
#                                                   waits for the server; a close: exit 0
#   run_on_server.sh VIRELDA X_CLOSE SERVER close   the server dies, then a close: no message, exit 0
# SERVER is pulseaudio or pipewire; a pulseaudio run skips (77) without the PulseAudio server.
# OpenAL Soft chooses its backend as it would for a user; the run checks that it chose the one
# meant for that server.
set -euo pipefail
program=$1
x_close=$2
server=$3
mode=$4
# shellcheck source=private_session.sh
source "$(dirname "$0")/private_session.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
case "$server" in
pulseaudio) skip_without_pulseaudio; tools=() ;;
pipewire) tools=(pipewire wireplumber pipewire-pulse dbus-launch) ;;
*) fail "unknown server $server" ;;
esac
require_tools Xvfb xdotool pactl parecord sox "${tools[@]}"

work=$(mktemp -d)
xvfb_pid=
record_pid=
app_pid=
cleanup() { end_run "$work" "$app_pid" "$record_pid" "$xvfb_pid"; }
trap cleanup EXIT

start_private_x "$work"
use_private_home "$work"
"start_$server" "$work" test

# The engine's log names the backend it chose; no JACK server may start for it.
unset ALSOFT_DRIVERS
export QT_QPA_PLATFORM=xcb ALSOFT_CONF=/dev/null ALSOFT_LOGLEVEL=3 JACK_NO_START_SERVER=1
(cd / && exec "$program") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
    || fail "no window appeared"
xdotool windowfocus --sync "$wid"

heard=(-t raw -e signed-integer -b 16 -r 48000 -c 2 "$work/heard.raw")
parecord --device=test.monitor --raw --format=s16le --rate=48000 --channels=2 --latency-msec=20 \
    "$work/heard.raw" &
record_pid=$!
# The plan has the focus; Tab gives it to the angle bar, for the change below.
initialised_ms=$(date +%s%3N)
xdotool key Tab alt+i
# The program's stream appears when Initialise opens the output; Begin Play waits behind the rest.
# (It goes and comes back while Initialise sets the output up again: look once a turn.)
wait_until 10 "the program opened no stream on $server" has_stream
xdotool key alt+b
await_sound heard_levels "${heard[@]}"

# 1.19 reaches PipeWire through pipewire-pulse; 1.24 has a backend of its own for it.
backend=$(sed -n 's/.*Added "\(.*\)" for playback.*/\1/p' "$work/app.log" | head -n 1)
expected=pulse
if [ "$server" = pipewire ] && grep -q 'Supported backends:.*pipewire' "$work/app.log"; then
    expected=pipewire
fi
echo "OpenAL Soft played through its $backend backend"
[ "$backend" = "$expected" ] || fail "OpenAL Soft chose $backend, not $expected, on $server"

# What the program said, without the engine's log.
program_log() { grep -v -e '^\[ALSOFT\]' -e '^AL lib:' "$work/app.log" || true; }

if [ "$mode" = play ]; then
    close_window "$wid"
    finish
    kill "$record_pid"
    wait "$record_pid" || true
    record_pid=
    program_log
    [ "$code" -eq 0 ] || fail "exit code $code after a clean close"
    read -r seconds left right < <(heard_levels "${heard[@]}")
    echo "Heard $seconds s at angle 0 on $server: RMS left $left, right $right"
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(r > 0.005 && r > 1.5 * l) }' \
        || fail "expected clear sound, louder on the right"
    echo "PASS: play on $server"
    exit 0
fi

killed_ms=$(date +%s%3N)
kill_sound_server
wait "$record_pid" || true
record_pid=
# The engine learns of the loss on its own connection; its PulseAudio backend logs it. Give a
# backend that logs nothing the same time.
for _ in $(seq 20); do grep -q 'failure!' "$work/app.log" && break; sleep 0.1; done
# 1.24's PipeWire backend never reports the loss: the program tells it from the mixing clock,
# which stopped. The clock must fall behind by half the time since the program last looked, and
# 3 s more while the output may still have been starting: this run's last look is Begin Play's,
# within half a second of Initialise. Wait the time from then to the kill, and 7 s more.
if [ "$backend" = pipewire ]; then
    sleep "$(awk -v i="$initialised_ms" -v k="$killed_ms" 'BEGIN { print (k - i) / 1000 + 7 }')"
fi

case "$mode" in
change)
    # A lost output is waited out (run_outputs.sh reads what the status line says meanwhile):
    # the step is taken, no box comes, the program goes on until it is closed.
    xdotool windowfocus --sync "$wid" key Right
    sleep 2
    kill -0 "$app_pid" 2> /dev/null || { program_log; fail "the program ended after the lost output"; }
    shows_windows 1 || { program_log; fail "a box came up after the lost output"; }
    close_window "$wid"
    finish
    program_log
    [ "$code" -eq 0 ] || fail "exit code $code after closing a window waiting for its output"
    ;;
close)
    close_window "$wid"
    finish
    program_log
    [ "$code" -eq 0 ] || fail "exit code $code after closing a window whose output was lost"
    if grep -q '^virelda:' "$work/app.log"; then fail "the close reported an error"; fi
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode on $server"
