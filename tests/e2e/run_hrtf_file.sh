#!/usr/bin/env bash
# A SOFA file of the user's as the HRTF data set: the real program on a sound server of its own
# (a null sink "first", recorded from its monitor), playing noise at High quality from its start
# place (3 m to the right), the status line read on the accessibility bus. What the listener's
# head is, is heard: how much later (by cross-correlation) and softer the left ear hears the
# source than the right. The file's model head gives 53 frames (1.104 ms) and 3 dB, within a
# frame and a decibel; the engine's own set, heard first with no file chosen, gives other numbers,
# and the same again wherever the file is refused or outranked.
#   run_hrtf_file.sh VIRELDA X_CLOSE SOFA_DIR SERVER option   --hrtf=model-head.sofa, a name in
#                          the folder the program starts in: the file's head heard, the status
#                          line names it, nothing is kept; --list-hrtf leaves the made sets out
#   run_hrtf_file.sh ... dialog   playing with the engine's own set, "Open HRTF File..." in the
#                          status line's "HRTF data set" menu opens the dialog, filtered to SOFA
#                          files; the file chosen there is read (the status line says so) and
#                          heard at once. The next run without --hrtf hears and names it again;
#                          one with --hrtf= (the engine's choice) hears the engine's own set and
#                          keeps nothing
#   run_hrtf_file.sh ... not-hdf5|truncated|other-convention|one-measurement   that file of
#                          SOFA_DIR by --hrtf=PATH: the status line says why it cannot be read,
#                          the program runs on and the engine's own set is heard
# SERVER is pulseaudio or pipewire.
set -euo pipefail
program=$1
x_close=$2
sofa_dir=$3
server=$4
mode=$5
here=$(dirname "$0")
# shellcheck source=private_session.sh
source "$here/private_session.sh"

fail() {
    echo "FAIL: $*" >&2
    tell_last_words 5
    exit 1
}
python=/usr/bin/python3
tools=(Xvfb xdotool pactl parecord dbus-launch accessibility)
case "$server" in
pulseaudio) skip_without_pulseaudio ;;
pipewire) tools+=(pipewire wireplumber pipewire-pulse) ;;
*) fail "unknown sound server $server" ;;
esac
require_tools "${tools[@]}"
[ -s "$sofa_dir/model-head.sofa" ] || fail "no model-head.sofa in $sofa_dir (the build writes it)"

work=$(mktemp -d)
xvfb_pid=
dbus_pid=
bus_pid=
watch_pid=
app_pid=
record_pid=
cleanup() {
    end_run "$work" "$app_pid" "$watch_pid" "$record_pid" "$bus_pid" "$dbus_pid" "$xvfb_pid"
}
trap cleanup EXIT
use_private_home "$work"

start_private_x "$work"
unset DBUS_SESSION_BUS_ADDRESS
"start_$server" "$work" first
pactl info | grep -E '^Server Name'
start_desktop_session "$work"
conf=$XDG_CONFIG_HOME/virelda/virelda.conf

# The sink's monitor, recorded from here to the end, as first.raw (in the form private_session.sh's
# recordings have).
parecord --device=first.monitor --raw --format=s16le --rate=48000 --channels=2 \
    --latency-msec=20 "$work/first.raw" &
record_pid=$!

# The head heard in the recording's second from byte FROM, waited for: "LAG LEVEL RMS WORDS",
# LAG how many frames the left ear's sound lags behind the right's (the cross-correlation's peak
# within 1.5 ms either way), LEVEL how many hundredths of a dB softer it is, RMS the level of both
# in hundred-thousandths of full scale, and the same in words. Whole numbers, so the shell's
# sums read them in any locale.
ears_in() {
    local to=$(($1 + bytes_per_second))
    wait_until 10 "the recording stopped" grown_to first "$to"
    "$python" - "$work/first.raw" "$1" "$bytes_per_second" << 'EOF_EARS'
import array, math, operator, sys
with open(sys.argv[1], 'rb') as raw:
    raw.seek(int(sys.argv[2]))
    frames = array.array('h', raw.read(int(sys.argv[3])))
if sys.byteorder != 'little':
    frames.byteswap()
left, right = frames[0::2], frames[1::2]
n, most = len(left), 72
def rms(ear):
    return math.sqrt(sum(map(operator.mul, ear, ear)) / len(ear)) / 32768
def correlation(lag):
    # left[i] against right[i - lag]: highest where the left ear hears what the right heard
    # lag frames before.
    return sum(map(operator.mul, left[most:n - most], right[most - lag:n - most - lag]))
louder, softer = rms(right), rms(left)
level = 20 * math.log10(louder / softer) if louder > 0 and softer > 0 else 0
both = math.sqrt((louder ** 2 + softer ** 2) / 2)
# Nearest lags first, so that no peak at all reads as none.
lag = max(sorted(range(-most, most + 1), key=abs), key=correlation)
print(lag, round(level * 100), round(both * 100000),
      "the left ear lags %d frames (%.3f ms) and is %.2f dB softer (RMS %.5f)"
      % (lag, lag / 48, level, both))
EOF_EARS
}

# The head heard now, from half a second on (time enough for what was just asked to reach the
# sink), into $lag and $level (in hundredths of a dB). A PipeWire sink that has just woken may
# first give a second of silence: the sound is waited for a little longer.
#   hear WHAT
lag=
level=
hear() {
    local rms=0 words=
    for _ in 1 2 3; do
        read -r lag level rms words <<< "$(ears_in $(($(recorded first) + bytes_per_second / 2)))"
        [ "${rms:-0}" -gt 100 ] && break
    done
    echo "$1: $words"
    [ "${rms:-0}" -gt 100 ] || fail "$1: no sound heard"
}
# True when $lag and $level are within a frame and a decibel of LAG and LEVEL.
heard_as() {
    [ $(((lag - $1) ** 2)) -le 1 ] && [ $(((level - $2) ** 2)) -le 10000 ]
}
file_lag=53
file_level=300
# The file's head, heard now.
expect_files_head() {
    hear "$1"
    heard_as "$file_lag" "$file_level" || fail "$1: not the file's head ($file_lag frames, 3 dB)"
}
# The engine's own head, as the first run without a file heard it.
engine_lag=
engine_level=
expect_engines_head() {
    hear "$1"
    heard_as "$engine_lag" "$engine_level" || fail "$1: not the engine's own head"
}
# Hears the engine's own head for the runs to come; it must be told apart from the file's by
# more than two frames and a decibel.
learn_engines_head() {
    hear "$1"
    engine_lag=$lag
    engine_level=$level
    if [ $(((lag - file_lag) ** 2)) -le 4 ] || [ $(((level - file_level) ** 2)) -le 10000 ]; then
        fail "$1: the engine's own head cannot be told from the file's"
    fi
}

# Fails unless the status line comes to hold TEXT.
expect_status() {
    # A set is made by a process of its own, which a loaded machine can hold up for seconds.
    wait_until 30 "$2: the status line does not say '$1'" status_has "$1"
    echo "$2: the status line says: $(status_now)"
}
# The HRTF line of the status line.
hrtf_line() { status_now | tr '|' '\n' | sed 's/^ *//; s/ *$//' | grep '^HRTF ' || true; }

# Starts the program in FOLDER with the arguments given, in its own run of the status watch; its
# window is $wid.
#   start_program FOLDER ARGUMENT...
start_program() {
    local folder=$1
    shift
    (cd "$folder" && exec "$program" --sound=noise "$@") > "$work/app.log" 2>&1 &
    app_pid=$!
    wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
        || fail "no window appeared"
    xdotool windowfocus --sync "$wid"
    watch_status
}
# High quality, then Alt+I and Alt+B: the status line says Playing with HRTF on.
play() {
    "$python" "$here/read_accessible.py" option "High Quality (Hardware)" \
        || fail "High quality cannot be chosen"
    xdotool windowfocus --sync "$wid" key alt+i
    wait_until 10 "the status line does not say Ready after Initialise" status_starts Ready
    xdotool key alt+b
    wait_until 10 "the status line does not say Playing" status_starts Playing
}
# The first run, without a file: the engine's own head, named by its set.
run_with_the_engines_head() {
    start_program /
    play
    wait_until 10 "no HRTF data set is named" status_has "HRTF on ("
    engine_set=$(hrtf_line)
    echo "without a file: $(status_now)"
    learn_engines_head "the engine's own set"
    close_program
}
files_head="HRTF on (model-head.sofa)"

case "$mode" in
option)
    run_with_the_engines_head
    start_program "$sofa_dir" --hrtf=model-head.sofa
    play
    expect_status "$files_head" "--hrtf=model-head.sofa"
    expect_files_head "--hrtf=model-head.sofa"
    close_program
    [ ! -e "$conf" ] || ! grep -q '^hrtf=' "$conf" \
        || fail "the command line's file was kept: $(paste -sd ';' "$conf")"
    echo "the cache holds: $(cd "$XDG_CACHE_HOME/virelda/hrtf" && printf '%s;' *)"
    "$program" --list-hrtf > "$work/sets" 2> "$work/list.log" || fail "--list-hrtf failed: $(cat "$work/list.log")"
    echo "--list-hrtf: $(paste -sd ';' "$work/sets")"
    ! grep -q '^SOFA ' "$work/sets" || fail "--list-hrtf lists the sets made from the file"
    ;;
dialog)
    cp "$sofa_dir/model-head.sofa" "$HOME/model-head.sofa"
    start_program /
    play
    wait_until 10 "no HRTF data set is named" status_has "HRTF on ("
    engine_set=$(hrtf_line)
    echo "without a file: $(status_now)"
    learn_engines_head "the engine's own set"
    "$python" "$here/read_accessible.py" menu "HRTF data set" "Open HRTF File…" \
        || fail "Open HRTF File… cannot be chosen in the menu"
    await_box "Open HRTF File"
    "$python" "$here/read_accessible.py" dialog "Open HRTF File" > "$work/dialog" \
        || fail "the dialog cannot be read"
    echo "the dialog shows $(paste -sd ';' "$work/dialog")"
    grep -qxF "filter: SOFA files (*.sofa)" "$work/dialog" || fail "the dialog offers no SOFA files"
    grep -qxF "filter: All files (*)" "$work/dialog" || fail "the dialog offers no filter of all files"
    # The home folder, where the file is.
    xdotool windowfocus --sync "$box" type --delay 10 model-head.sofa
    xdotool key Return
    wait_until 10 "the dialog did not take model-head.sofa" shows_windows 1
    expect_status "$files_head" "model-head.sofa opened"
    reading=$(awk -F '\t' '/Reading model-head.sofa for HRTF…/ { if (!from) from = $1; next }
        from && !to { to = $1 } END { if (from) print to - from }' "$status_log")
    [ -n "$reading" ] || fail "the status line never said the file was being read"
    echo "the status line said it was reading the file for $reading ms"
    expect_running "model-head.sofa opened"
    expect_files_head "model-head.sofa opened while playing"
    close_program
    echo "kept: $(paste -sd ';' "$conf")"

    start_program /
    play
    expect_status "$files_head" "the next run"
    expect_files_head "the next run"
    close_program

    cp "$conf" "$work/kept"
    start_program / --hrtf=
    play
    wait_until 10 "no HRTF data set is named" status_has "HRTF on ("
    [ "$(hrtf_line)" = "$engine_set" ] || fail "--hrtf= with the file kept: $(hrtf_line), not $engine_set"
    expect_engines_head "--hrtf= with the file kept"
    close_program
    cmp -s "$conf" "$work/kept" || fail "the command line's choice was kept: $(paste -sd ';' "$conf")"
    ;;
not-hdf5 | truncated | other-convention | one-measurement)
    run_with_the_engines_head
    start_program / "--hrtf=$sofa_dir/$mode.sofa"
    expect_status "Not done: Virelda cannot read '$mode.sofa': " "--hrtf=$mode.sofa"
    expect_running "--hrtf=$mode.sofa"
    play
    wait_until 10 "no HRTF data set is named" status_has "HRTF on ("
    [ "$(hrtf_line)" = "$engine_set" ] || fail "--hrtf=$mode.sofa: $(hrtf_line), not $engine_set"
    expect_engines_head "--hrtf=$mode.sofa"
    expect_running "--hrtf=$mode.sofa, playing"
    close_program
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
program_log
echo "PASS: $mode on $server"
