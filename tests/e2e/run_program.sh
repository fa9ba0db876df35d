#!/usr/bin/env bash
# Runs the real program in a real X server and drives it with the keyboard, as a user would.
#   run_program.sh VIRELDA X_CLOSE play   Alt+I, Alt+B, close: exit 0 and right-heavy sound
#   run_program.sh VIRELDA X_CLOSE nofile Alt+I without blip.wav: the error box, exit non-zero
#   run_program.sh VIRELDA X_CLOSE file   a stereo FILE: Alt+I warns, Alt+B plays, Ctrl+Q: exit 0
set -euo pipefail
program=$1
x_close=$2
mode=$3
# shellcheck source=private_session.sh
source "$(dirname "$0")/private_session.sh"

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_private_x "$work"

use_private_home "$work"
export QT_QPA_PLATFORM=xcb
# OpenAL Soft writes what it plays into a wave file.
printf '[wave]\nfile=%s\n' "$work/out.wav" > "$work/alsoft.conf"
export ALSOFT_DRIVERS=wave ALSOFT_CONF="$work/alsoft.conf"

args=()
cwd=/
if [ "$mode" = file ]; then
    # A sound of the user's, in two channels, named on the command line from its own folder.
    sox -n -r 44100 -c 2 "$work/stereo.wav" synth 0.5 sine 440
    args=(stereo.wav)
    cwd=$work
fi
if [ "$mode" = nofile ]; then
    # A copy of the program in a folder with no sound file beside it.
    mkdir "$work/bin"
    cp "$program" "$work/bin/virelda"
    program="$work/bin/virelda"
fi

(cd "$cwd" && exec "$program" "${args[@]}") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) || fail "no window appeared"
xdotool windowfocus --sync "$wid"

case "$mode" in
play)
    xdotool key alt+i
    sleep 1
    xdotool key alt+b
    sleep 2
    "$x_close" "$wid"
    finish
    cat "$work/app.log"
    [ "$code" -eq 0 ] || fail "exit code $code after a clean close"
    [ -s "$work/out.wav" ] || fail "nothing was played"
    left=$(sox "$work/out.wav" -n remix 1 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    right=$(sox "$work/out.wav" -n remix 2 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    echo "RMS left $left, right $right"
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(r > 0.005 && r > 1.5 * l) }' \
        || fail "expected clear sound, louder on the right"
    ;;
nofile)
    xdotool key alt+i
    await_box Virelda
    xdotool windowfocus --sync "$box" key Return
    finish
    cat "$work/app.log"
    [ "$code" -ne 0 ] || fail "exit code 0 after a failed setup"
    ;;
file)
    xdotool key alt+i
    await_box error
    xdotool windowfocus --sync "$box" key Return
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    xdotool key alt+b
    sleep 1
    xdotool key ctrl+q
    finish
    cat "$work/app.log"
    [ "$code" -eq 0 ] || fail "exit code $code after Ctrl+Q"
    [ -s "$work/out.wav" ] || fail "nothing was played"
    rms=$(sox "$work/out.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    echo "RMS $rms"
    awk -v r="$rms" 'BEGIN { exit !(r > 0.005) }' || fail "the file was not heard"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode"
