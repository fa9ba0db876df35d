#!/usr/bin/env bash
# Runs the real program in a real X server and drives it with the keyboard, as a user would.
#   run_program.sh VIRELDA X_CLOSE play   Alt+I, Alt+B, close: exit 0 and right-heavy sound; the
#                                         sound libraries are mapped only from Alt+I on
#   run_program.sh VIRELDA X_CLOSE nofile Alt+I without blip.wav: the error box, exit non-zero
#   run_program.sh VIRELDA X_CLOSE nomodule  Alt+I without the sound module: the same, naming it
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
cleanup() { end_run "$work" "$app_pid" "$xvfb_pid"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_private_x "$work"

use_private_home "$work"
export QT_QPA_PLATFORM=xcb
# OpenAL Soft writes what it plays into a wave file.
printf '[wave]\nfile=%s\n' "$work/out.wav" > "$work/alsoft.conf"
export ALSOFT_DRIVERS=wave ALSOFT_CONF="$work/alsoft.conf"
# What was played since the device was last set up (Initialise sets it up twice).
played_levels() {
    last_wave_take "$work/out.wav" "$work/take.wav"
    heard_levels "$work/take.wav"
}

args=()
cwd=/
if [ "$mode" = file ]; then
    # A sound of the user's, in two channels, named on the command line from its own folder.
    sox -n -r 44100 -c 2 "$work/stereo.wav" synth 0.5 sine 440
    args=(stereo.wav)
    cwd=$work
fi
module=sound/libvirelda_sound.so
if [ "$mode" = nofile ] || [ "$mode" = nomodule ]; then
    # A copy of the program in a folder with no sound file beside it, and, for nomodule, without
    # its sound module.
    mkdir -p "$work/bin/sound"
    cp "$program" "$work/bin/virelda"
    [ "$mode" = nomodule ] || cp "$(dirname "$program")/$module" "$work/bin/$module"
    program="$work/bin/virelda"
fi
# The sound libraries the process has mapped, one a line.
sound_maps() { grep -oE 'lib(openal|sndfile|virelda_sound)[^/]*$' "/proc/$app_pid/maps" | sort -u || true; }

(cd "$cwd" && exec "$program" "${args[@]}") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) || fail "no window appeared"
xdotool windowfocus --sync "$wid"

case "$mode" in
play)
    # The module shows the program one function of ours, its engine's factory, and nothing else.
    exports=$(nm -D --defined-only "$(dirname "$program")/$module" | awk '{ print $NF }')
    grep -qxE 'virelda_sound_engine_v[0-9]+_[0-9]+_[0-9]+' <<<"$exports" && [ "$(wc -l <<<"$exports")" -eq 1 ] \
        || fail "the sound module exports more or other than its factory: $(tr '\n' ' ' <<<"$exports")"
    # Nothing of the sound engine is loaded while the window is only shown.
    before=$(sound_maps)
    [ -z "$before" ] || fail "the shown window has mapped the sound libraries already: $before"
    xdotool key alt+i
    # The file appears when Initialise opens the output; Begin Play waits behind the rest.
    wait_until 10 "Initialise opened no output" test -s "$work/out.wav"
    after=$(sound_maps)
    for lib in libopenal libsndfile libvirelda_sound; do
        grep -q "^$lib" <<<"$after" || fail "$lib is not mapped after Initialise: $after"
    done
    echo "Mapped before Initialise: none; after: $(tr '\n' ' ' <<<"$after")"
    xdotool key alt+b
    await_sound played_levels
    close_window "$wid"
    finish
    cat "$work/app.log"
    [ "$code" -eq 0 ] || fail "exit code $code after a clean close"
    read -r seconds left right < <(played_levels)
    echo "Played $seconds s at angle 0: RMS left $left, right $right"
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(r > 0.005 && r > 1.5 * l) }' \
        || fail "expected clear sound, louder on the right"
    ;;
nofile | nomodule)
    xdotool key alt+i
    await_box Virelda
    xdotool windowfocus --sync "$box" key Return
    finish
    cat "$work/app.log"
    [ "$code" -ne 0 ] || fail "exit code 0 after a failed setup"
    # The reason names what is missing, in the loader's words for the module.
    if [ "$mode" = nofile ]; then
        grep -q 'blip\.wav' "$work/app.log" || fail "the error does not name blip.wav"
    else
        grep -q "$work/bin/$module: cannot open shared object file" "$work/app.log" ||
            fail "the error does not name the sound module"
    fi
    ;;
file)
    xdotool key alt+i
    await_box error
    xdotool windowfocus --sync "$box" key Return
    # Keys to the window are lost while the modal box is still up: a loaded machine can take a
    # while to close it.
    wait_until 10 "the warning's box did not close" shows_windows 1
    xdotool windowfocus --sync "$wid" key alt+b
    sound_seconds=0.5
    await_sound played_levels
    xdotool key ctrl+q
    finish
    cat "$work/app.log"
    [ "$code" -eq 0 ] || fail "exit code $code after Ctrl+Q"
    read -r seconds left right < <(played_levels)
    echo "Played $seconds s: RMS left $left, right $right"
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(l > 0.005 || r > 0.005) }' \
        || fail "the file was not heard"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode"
