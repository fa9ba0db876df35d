#!/usr/bin/env bash
# Runs the real program on a PulseAudio server of its own (a null sink, recorded from its
# monitor) in a private X server, and ends the server while the sound plays:
#   run_on_pulseaudio.sh VIRELDA X_CLOSE change  then one scroll bar click: the fatal box, exit 1
#   run_on_pulseaudio.sh VIRELDA X_CLOSE close   then a close: no message, exit 0
set -euo pipefail
program=$1
x_close=$2
mode=$3
# shellcheck source=private_session.sh
source "$(dirname "$0")/private_session.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool pulseaudio pactl parecord sox; do
    command -v "$tool" > /dev/null || fail "$tool is missing; scripts/setup.sh installs it"
done

work=$(mktemp -d)
xvfb_pid=
pulse_pid=
record_pid=
app_pid=
cleanup() {
    for pid in "$app_pid" "$record_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
    done
    [ -n "$pulse_pid" ] && kill -9 "$pulse_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_private_x "$work"

# Everything of the sound server lives in here; no client may start a server of its own.
use_private_home "$work"
printf 'autospawn = no\n' > "$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf" PULSE_SERVER="unix:$work/runtime/pulse/native"
pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix" \
    --load="module-null-sink sink_name=test rate=48000 channels=2" > "$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
pactl info > /dev/null 2>&1 || { cat "$work/pulse.log"; fail "pulseaudio did not start"; }

export QT_QPA_PLATFORM=xcb ALSOFT_DRIVERS=pulse ALSOFT_CONF=/dev/null
(cd / && exec "$program") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
    || fail "no window appeared"
xdotool windowfocus --sync "$wid"

parecord --device=test.monitor --file-format=wav --latency-msec=20 "$work/heard.wav" &
record_pid=$!
xdotool key alt+i
sleep 0.5
xdotool key alt+b
sleep 1.5
kill "$record_pid"
wait "$record_pid" || true
record_pid=
rms=$(sox "$work/heard.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
echo "RMS on the server before it ended: $rms"
awk -v r="$rms" 'BEGIN { exit !(r > 0.002) }' || fail "the sound did not reach the server"

kill -9 "$pulse_pid"
wait "$pulse_pid" 2> /dev/null || true
pulse_pid=
# OpenAL Soft marks the device lost as soon as the connection breaks.
sleep 0.5

case "$mode" in
change)
    # The right arrow of the angle bar (window-relative; there is no window manager).
    xdotool mousemove --window "$wid" 461 44 click 1
    await_box Virelda
    xdotool windowfocus --sync "$box" key Return
    finish
    cat "$work/app.log"
    [ "$code" -eq 1 ] || fail "exit code $code, not 1, after the lost output"
    grep -qx 'virelda: SetPosition failed: the sound output was lost: the sound server stopped or the device was removed' \
        "$work/app.log" || fail "standard error does not name the lost output"
    ;;
close)
    "$x_close" "$wid"
    finish
    cat "$work/app.log"
    [ "$code" -eq 0 ] || fail "exit code $code after closing a window whose output was lost"
    if grep -q '^virelda:' "$work/app.log"; then fail "the close reported an error"; fi
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode"
