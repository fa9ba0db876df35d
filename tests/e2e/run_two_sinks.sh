#!/usr/bin/env bash
# Runs the real program on a sound server of its own with two outputs (null sinks "first", the
# default, and "second"), chooses the second and records both sinks' monitors while it plays:
# the second hears the sound, the first stays silent. A pulseaudio run skips (77) without the
# PulseAudio server.
#   run_two_sinks.sh VIRELDA pulseaudio|pipewire option  chosen with --device=NAME
#   run_two_sinks.sh VIRELDA pulseaudio|pipewire menu    chosen in the status line's menu
set -euo pipefail
program=$1
server=$2
mode=$3
# shellcheck source=private_session.sh
source "$(dirname "$0")/private_session.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
tools=(Xvfb xdotool pactl parecord sox)
case "$server" in
pulseaudio) skip_without_pulseaudio ;;
pipewire) tools+=(pipewire wireplumber pipewire-pulse dbus-launch) ;;
*) fail "unknown sound server $server" ;;
esac
require_tools "${tools[@]}"

work=$(mktemp -d)
xvfb_pid=
app_pid=
record_pids=()
cleanup() { end_run "$work" "$app_pid" "${record_pids[@]}" "$xvfb_pid"; }
trap cleanup EXIT

start_private_x "$work"
use_private_home "$work"
"start_$server" "$work" first second
pactl info | grep -E '^Server Name'

# The engine's own choice of backend, as a user has it: no ALSOFT_DRIVERS.
export QT_QPA_PLATFORM=xcb ALSOFT_CONF=/dev/null
# The engine lists the server's sinks in the server's order, by their descriptions (which may
# be alike: it numbers them then); a new sink may take a moment to show.
for _ in $(seq 50); do
    "$program" --list-devices > "$work/devices" 2> "$work/list.log" || true
    [ "$(wc -l < "$work/devices")" -eq 2 ] && break
    sleep 0.2
done
echo "--list-devices:"
sed 's/^/  /' "$work/devices"
[ "$(wc -l < "$work/devices")" -eq 2 ] || fail "the engine does not list the two sinks"
index=$(pactl list short sinks | cut -f 2 | grep -nx second | cut -d: -f1)
second=$(sed -n "${index}p" "$work/devices")
echo "the sink second is '$second'"

args=()
[ "$mode" = option ] && args=("--device=$second")
(cd / && exec "$program" "${args[@]}") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
    || { cat "$work/app.log"; fail "no window appeared"; }
xdotool windowfocus --sync "$wid"

case "$mode" in
option) ;;
menu)
    point_output_menu_at "$index"
    xdotool key Return
    wait_until 10 "the menus did not close on Return" shows_windows 1
    xdotool windowfocus --sync "$wid"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

xdotool key alt+i
wait_until 10 "the program opened no stream on $server" has_stream
xdotool key alt+b
for name in first second; do
    parecord --device="$name.monitor" --file-format=wav --latency-msec=20 "$work/$name.wav" &
    record_pids+=($!)
done
# Three seconds of both sinks are what is measured; the first second of a PipeWire sink may
# come out empty while it wakes.
sleep 3
for pid in "${record_pids[@]}"; do kill "$pid"; wait "$pid" || true; done
record_pids=()
xdotool key ctrl+q
finish
cat "$work/app.log"
[ "$code" -eq 0 ] || fail "exit code $code after Ctrl+Q"

rms() { sox "$work/$1.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
first=$(rms first)
heard=$(rms second)
echo "RMS on first (the default) $first, on second (chosen) $heard"
awk -v r="$heard" 'BEGIN { exit !(r > 0.002) }' || fail "the chosen output did not hear the sound"
awk -v r="$first" 'BEGIN { exit !(r < 0.0002) }' || fail "the default output was not silent"
echo "PASS: $server $mode"
