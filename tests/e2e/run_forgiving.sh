#!/usr/bin/env bash
# A sound file the program cannot use is refused, never fatal, and the user's choices are kept
# from one run to the next: the real program on a sound server of its own with two outputs (null
# sinks "first", the default, and "second"), recorded from their monitors and told apart by
# what they hear (blip.wav, noise.wav or a steady tone of the run's own), the status line read
# on the accessibility bus.
#   run_forgiving.sh VIRELDA X_CLOSE X_DROP SERVER argument  `virelda bad.wav`, and a FILE that
#                          is not there: exit 2 with the reason, before any window (no display is
#                          given); a sound file given gets as far as opening one
#   run_forgiving.sh ... drop     playing the blip, a text file bad.wav dropped on the window (as
#                          a file manager drops it, by XDND) is taken and refused: the status line
#                          says why, the blip plays on; the tone dropped next is heard at once
#   run_forgiving.sh ... dialog   Ctrl+O opens the Open dialog in the music folder, filtered to
#                          sound files; bad.wav chosen there is refused and the blip plays on;
#                          "Open Sound File..." in the status line's menu, found with the keys
#                          and the bus, opens it again; the tone chosen there is heard; Ctrl+O
#                          then opens in the tone's folder: notes.wav there is refused, the tone
#                          plays on
#   run_forgiving.sh ... deleted  the tone given as FILE plays; it is deleted and Initialise
#                          pressed: refused, the status line says why, the tone plays on
#   run_forgiving.sh ... kept     first run: second and noise.wav chosen in the menu (found as
#                          above); the next
#                          run hears noise on second; one with --device=FIRST and the tone as
#                          FILE hears the tone on first, and keeps neither
#   run_forgiving.sh ... gone     first run: second chosen, the tone dropped; then second is
#                          removed and the tone deleted: the next run tells the tone refused at
#                          start and second gone at Initialise, and plays the blip on first
#   run_forgiving.sh ... garbled  virelda.conf is garbled: with --device=FIRST the status line
#                          says the kept choices cannot be used, the blip plays on first, and the
#                          file is left as it was
# SERVER is pulseaudio or pipewire.
set -euo pipefail
program=$1
x_close=$2
x_drop=$3
server=$4
mode=$5
here=$(dirname "$0")
# shellcheck source=private_session.sh
source "$here/private_session.sh"

# A failure shows what the status line said last and what the program printed.
fail() {
    echo "FAIL: $*" >&2
    tell_last_words 5
    exit 1
}
python=/usr/bin/python3
# The argument mode runs the program alone, without a display or a server.
tools=(sox)
if [ "$mode" != argument ]; then
    tools+=(Xvfb xdotool pactl parecord dbus-launch accessibility)
    case "$server" in
    pulseaudio) skip_without_pulseaudio ;;
    pipewire) tools+=(pipewire wireplumber pipewire-pulse) ;;
    *) fail "unknown sound server $server" ;;
    esac
fi
require_tools "${tools[@]}"

work=$(mktemp -d)
xvfb_pid=
dbus_pid=
bus_pid=
watch_pid=
app_pid=
cleanup() {
    end_run "$work" "$app_pid" "$watch_pid" "${record_pids[@]}" "$bus_pid" "$dbus_pid" "$xvfb_pid"
}
trap cleanup EXIT
use_private_home "$work"

# The files the user gives: text under a sound's name, and a steady tone of 250 Hz, below the
# blip's 660 Hz and the noise's band, a whole number of cycles long so that its loop joins.
printf 'These are notes, not a sound.\n' > "$work/bad.wav"
mkdir -p "$work/sounds"
tone=$work/sounds/tone.wav
sox -n -r 48000 -c 1 -b 16 "$tone" synth 1 sine 250 vol 0.5 || fail "sox could not write the tone"

if [ "$mode" = argument ]; then
    # Without a display a program that went on to its window would end with exit 1, saying it
    # cannot open one: exit 2 with the file's reason comes before any window. The words begin
    # as given (the system's reason for a missing file is in the user's language).
    unset DISPLAY WAYLAND_DISPLAY
    export ALSOFT_DRIVERS=null ALSOFT_CONF=/dev/null
    while IFS='|' read -r file want words; do
        code=0
        (cd "$work" && exec "$program" "$file") > "$work/out" 2> "$work/err" || code=$?
        # Qt's own notice of a locale that is not UTF-8 (env -i gives "C") is not the program's.
        said=$(grep -v -e '^\[ALSOFT\]' -e '^AL lib:' -e '^Detected locale' \
            -e '^Qt depends on a UTF-8 locale' -e '^If this causes problems, reconfigure your locale' \
            -e '^for more information\.$' "$work/err" || true)
        echo "virelda $file: exit $code; $said"
        [ "$code" -eq "$want" ] || fail "virelda $file: exit $code, not $want"
        [[ "$(head -n 1 <<<"$said")" == "$words"* ]] || fail "virelda $file said '$said', not '$words...'"
        [ ! -s "$work/out" ] || fail "virelda $file printed on standard output: $(cat "$work/out")"
    done << EOF
bad.wav|2|virelda: cannot read 'bad.wav': it is not a sound file it knows (Format not recognised)
gone.wav|2|virelda: cannot open 'gone.wav':
sounds/tone.wav|1|virelda: cannot open a window: could not connect to display
EOF
    echo "PASS: $mode"
    exit 0
fi

start_private_x "$work"
unset DBUS_SESSION_BUS_ADDRESS
"start_$server" "$work" first second
pactl info | grep -E '^Server Name'
start_desktop_session "$work"
# The music folder of the desktop's user folders, by a name that is not Qt's fallback.
mkdir -p "$HOME/Songs"
# shellcheck disable=SC2016 # the file names $HOME itself
printf 'XDG_MUSIC_DIR="$HOME/Songs"\n' > "$XDG_CONFIG_HOME/user-dirs.dirs"
conf=$XDG_CONFIG_HOME/virelda/virelda.conf

# The engine names the sinks by their descriptions, in the server's order.
for _ in $(seq 50); do
    "$program" --list-devices > "$work/devices" 2> "$work/list.log" || true
    [ "$(wc -l < "$work/devices")" -eq 2 ] && break
    sleep 0.2
done
[ "$(wc -l < "$work/devices")" -eq 2 ] || fail "the engine does not list the two sinks"
engine_name() {
    local index
    index=$(pactl list short sinks | cut -f 2 | grep -nx "$1" | cut -d: -f1)
    sed -n "${index}p" "$work/devices"
}
first_name=$(engine_name first)
second_name=$(engine_name second)
echo "the sinks are first '$first_name' and second '$second_name'"


# Which sound recording NAME holds in its second from byte FROM: "SOUND LEVELS", SOUND the
# loudest of three narrow bands (around 250 Hz the tone's, 660 Hz the blip's, 2 to 20 kHz the
# noise's) when it is twice as loud as each other one, "silence" when all is quiet, else
# "unclear". The pink noise is loud in the low bands too, but less than a third as loud there.
# The second is waited for.
sound_in() {
    local from=$2 to=$(($2 + bytes_per_second)) whole bands=()
    wait_until 10 "the recording of $1 stopped" grown_to "$1" "$to"
    dd if="$work/$1.raw" of="$work/part.raw" iflag=skip_bytes,count_bytes bs=64K skip="$from" \
        count=$bytes_per_second status=none
    level() { sox "${raw[@]}" "$work/part.raw" -n remix - "$@" stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
    whole=$(level)
    for band in 230-270 640-680 2000-20000; do bands+=("$(level sinc -t 20 "$band")"); done
    awk -v w="$whole" -v t="${bands[0]}" -v b="${bands[1]}" -v n="${bands[2]}" 'BEGIN {
        levels = sprintf("(RMS %s; 250 Hz %s, 660 Hz %s, 2-20 kHz %s)", w, t, b, n)
        if (w < 0.0004) { print "silence", levels; exit }
        if (t > 2 * b && t > 2 * n) print "tone", levels
        else if (b > 2 * t && b > 2 * n) print "blip", levels
        else if (n > 2 * t && n > 2 * b) print "noise", levels
        else print "unclear", levels }'
}
# Fails unless recording NAME holds SOUND (tone, blip, noise or silence) from a quarter second
# on, time enough for what was just asked to reach the sink. A PipeWire sink that has just woken
# may first give a second of silence: a sound expected is waited for a little longer.
#   expect_sound NAME SOUND WHAT
expect_sound() {
    local heard
    for _ in 1 2 3; do
        heard=$(sound_in "$1" $(($(recorded "$1") + bytes_per_second / 4)))
        if [ "${heard%% *}" != silence ] || [ "$2" = silence ]; then break; fi
    done
    echo "$3: $1 hears $heard"
    [ "${heard%% *}" = "$2" ] || fail "$3: $1 hears ${heard%% *}, not $2"
}

# Fails unless the status line comes to hold TEXT.
expect_status() {
    wait_until 10 "$2: the status line does not say '$1'" status_has "$1"
    echo "$2: the status line says: $(status_now)"
}

# Starts the program with the arguments given, in its own run of the status watch; its window
# is $wid.
start_program() {
    (cd / && exec "$program" "$@") > "$work/app.log" 2>&1 &
    app_pid=$!
    wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
        || fail "no window appeared"
    xdotool windowfocus --sync "$wid"
    watch_status
}
# Alt+I and Alt+B: the status line says Playing.
play() {
    xdotool windowfocus --sync "$wid" key alt+i
    wait_until 10 "the status line does not say Ready after Initialise" status_starts Ready
    xdotool key alt+b
    wait_until 10 "the status line does not say Playing" status_starts Playing
}
# Drops FILE on the window; the drop must be taken.
drop() {
    local answer
    answer=$("$x_drop" "$wid" "$1") || fail "the window did not take the drop of $1: $answer"
    echo "dropped $(basename "$1"): $answer"
}
# The Open dialog: waits for it and prints what it shows on the bus; given a pattern, checks
# that its filters offer sound files of that pattern, and all files.
#   expect_dialog [PATTERN]
expect_dialog() {
    await_box "Open Sound File"
    "$python" "$here/read_accessible.py" dialog > "$work/dialog" || fail "the dialog cannot be read"
    echo "the dialog shows $(paste -sd ';' "$work/dialog")"
    if [ -n "${1:-}" ]; then
        grep -qE "^filter: Sound files \(.*\\$1( |\))" "$work/dialog" || fail "the dialog offers no sound files $1"
        grep -qxF "filter: All files (*)" "$work/dialog" || fail "the dialog offers no filter of all files"
    fi
}
# Types NAME into the dialog's file name field, which has the focus, and opens it. A name
# alone is looked for in the folder the dialog shows; not there, the dialog says so and stays.
open_in_dialog() {
    xdotool windowfocus --sync "$box" type --delay 10 "$1"
    xdotool key Return
    wait_until 10 "the dialog did not take $1 (not in the folder it shows?)" shows_windows 1
}
# Chooses the item named in the status line's menu, through the submenus named before it.
choose_in_menu() {
    "$python" "$here/read_accessible.py" menu "$@" || fail "$* cannot be chosen in the menu"
}
refused="it is not a sound file it knows (Format not recognised)."

case "$mode" in
drop)
    record first
    start_program
    play
    expect_sound first blip "playing"
    drop "$work/bad.wav"
    expect_status "Virelda cannot read 'bad.wav': $refused" "bad.wav dropped"
    expect_running "bad.wav dropped"
    expect_sound first blip "bad.wav dropped"
    drop "$tone"
    expect_status "Sound: tone.wav" "the tone dropped"
    expect_sound first tone "the tone dropped"
    close_program
    ;;
dialog)
    record first
    start_program
    play
    expect_sound first blip "playing"
    cp "$work/bad.wav" "$HOME/Songs/bad.wav"
    cp "$work/bad.wav" "$work/sounds/notes.wav"
    xdotool key ctrl+o
    expect_dialog "*.wav"
    # The first time in the music folder.
    open_in_dialog bad.wav
    expect_status "Virelda cannot read 'bad.wav': $refused" "bad.wav opened"
    expect_running "bad.wav opened"
    expect_sound first blip "bad.wav opened"
    choose_in_menu Sound "Open Sound File…"
    expect_dialog
    open_in_dialog "$tone"
    expect_status "Sound: tone.wav" "the tone opened"
    expect_sound first tone "the tone opened"
    # Then in the folder it showed last.
    xdotool windowfocus --sync "$wid" key ctrl+o
    expect_dialog
    open_in_dialog notes.wav
    expect_status "Virelda cannot read 'notes.wav': $refused" "notes.wav opened"
    expect_running "notes.wav opened"
    expect_sound first tone "notes.wav opened"
    close_program
    ;;
deleted)
    record first
    start_program "$tone"
    play
    expect_sound first tone "the tone playing"
    rm "$tone"
    xdotool key alt+i
    expect_status "Virelda cannot read 'tone.wav':" "the tone deleted, Initialise"
    expect_running "the tone deleted, Initialise"
    expect_sound first tone "the tone deleted, Initialise"
    close_program
    ;;
kept)
    start_program
    choose_in_menu "Output device" "$second_name"
    wait_until 10 "the menus did not close" shows_windows 1
    choose_in_menu Sound noise.wav
    wait_until 10 "the menus did not close" shows_windows 1
    close_program
    echo "kept: $(paste -sd ';' "$conf")"
    record first
    record second
    start_program
    play
    expect_sound second noise "the next run"
    expect_sound first silence "the next run"
    close_program
    cp "$conf" "$work/kept"
    start_program "--device=$first_name" "$tone"
    play
    expect_sound first tone "--device=FIRST and the tone given"
    expect_sound second silence "--device=FIRST and the tone given"
    close_program
    cmp -s "$conf" "$work/kept" || fail "the command line's choices were kept: $(paste -sd ';' "$conf")"
    ;;
gone)
    start_program
    choose_in_menu "Output device" "$second_name"
    wait_until 10 "the menus did not close" shows_windows 1
    drop "$tone"
    expect_status "Initialise loads tone.wav" "the tone dropped"
    close_program
    echo "kept: $(paste -sd ';' "$conf")"
    module=$(pactl list short modules | awk -F '\t' '$2 == "module-null-sink" && $3 ~ /sink_name=second( |$)/ { print $1 }')
    [ -n "$module" ] || fail "no module of the sink second"
    pactl unload-module "$module" || fail "pactl unload-module $module failed"
    rm "$tone"
    record first
    start_program
    expect_status "Virelda cannot read 'tone.wav':" "the kept tone deleted, at start"
    play
    expect_status "$second_name is gone: playing on the default output" "second removed, Initialise"
    expect_sound first blip "second removed, Initialise"
    close_program
    ;;
garbled)
    mkdir -p "$(dirname "$conf")"
    printf '\001\177\023 ~~ \377\376 binary junk\n' > "$conf"
    cp "$conf" "$work/garbled"
    record first
    record second
    # A choice on the command line is the run's alone: not one to write over the file with.
    start_program "--device=$first_name"
    ignored="The choices kept from the last run cannot be used ('virelda.conf': it is not a file"
    expect_status "$ignored of kept choices): the defaults are used." "at start"
    play
    expect_sound first blip "garbled choices, --device=FIRST"
    expect_sound second silence "garbled choices, --device=FIRST"
    close_program
    cmp -s "$conf" "$work/garbled" || fail "virelda.conf was changed with no choice made in the window"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
program_log
echo "PASS: $mode on $server"
