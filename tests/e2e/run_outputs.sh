#!/usr/bin/env bash
# Runs the real program on a sound server of its own with two outputs (null sinks "first", the
# default, and "second"), both recorded from their monitors, while the desktop changes where the
# sound goes during playback. The status line is read on the accessibility bus.
#   run_outputs.sh VIRELDA X_CLOSE SERVER default   the default output becomes second: heard
#                                                   there, first silent, the status line never
#                                                   names first again
#   run_outputs.sh VIRELDA X_CLOSE SERVER move      the stream is moved to second: heard there,
#                                                   and still after 3 s
#   run_outputs.sh VIRELDA X_CLOSE SERVER unplug    playing on second (--device), second is
#                                                   removed: heard on first, and the status
#                                                   line says second is gone
#   run_outputs.sh VIRELDA X_CLOSE SERVER menu      second chosen in the status line's menu:
#                                                   heard there, the loop going on
#   run_outputs.sh VIRELDA X_CLOSE SERVER restart   the server dies and comes back: the status
#                                                   line waits for it, then the sound is heard
#                                                   again and it says Playing
#   run_outputs.sh VIRELDA X_CLOSE SERVER pause     the program stopped for 2 s and for 8 s,
#                                                   then a default change and a move: it plays
#                                                   on and never tells of a lost output
#   run_outputs.sh VIRELDA X_CLOSE SERVER restart_close  the server dies, the window is closed
#                                                   while it waits: exit 0
# SERVER is pulseaudio or pipewire; a pulseaudio run skips (77) without the PulseAudio server.
# How long each change took (the goals: 1 s for the default, 200 ms for a menu choice, 3 s after
# a server's return) is printed as "TIME: ...", a figure to read rather than a pass or a fail,
# which a busy machine would make a matter of luck.
set -euo pipefail
program=$1
x_close=$2
server=$3
mode=$4
here=$(dirname "$0")
# shellcheck source=private_session.sh
source "$here/private_session.sh"

# A failure shows what the status line said last and what the program printed.
fail() {
    echo "FAIL: $*" >&2
    tell_last_words 5
    if [ -n "$sound_server" ] && server_running; then
        echo "streams (id, sink, client) on sinks:"
        pactl list short sink-inputs
        pactl list short sinks
    fi >&2
    exit 1
}
tools=(Xvfb xdotool pactl parecord sox dbus-launch accessibility)
case "$server" in
pulseaudio) skip_without_pulseaudio ;;
pipewire) tools+=(pipewire wireplumber pipewire-pulse pw-metadata) ;;
*) fail "unknown sound server $server" ;;
esac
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

start_private_x "$work"
use_private_home "$work"
unset DBUS_SESSION_BUS_ADDRESS
"start_$server" "$work" first second
pactl info | grep -E '^Server Name'
start_desktop_session "$work"
export ALSOFT_LOGLEVEL=3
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
second_index=$(pactl list short sinks | cut -f 2 | grep -nx second | cut -d: -f1)
echo "the sinks are first '$first_name' and second '$second_name'"

# A recording ends with its server, and a new one is begun as NAME2 and so on.
# The recording's bytes FROM to TO (to its end if not given) as a file of their own.
part() {
    local to=${3:-$(recorded "$1")}
    dd if="$work/$1.raw" of="$work/part.raw" iflag=skip_bytes,count_bytes bs=64K skip="$2" \
        count="$((to - $2))" status=none
}
# Levels, as heard_levels prints them, of recording NAME's bytes FROM to TO.
levels_between() {
    part "$@"
    heard_levels "${raw[@]}" "$work/part.raw"
}
# Seconds from byte FROM of recording NAME to its first sound; nothing when it holds none yet.
onset_after() {
    local to seconds
    to=$(recorded "$1")
    read -r seconds _ < <(levels_between "$1" "$2" "$to")
    awk -v s="$seconds" -v t=$((to - $2)) -v b="$bytes_per_second" \
        'BEGIN { if (s > 0) { o = t / b - s; printf "%.3f\n", (o > 0 ? o : 0) } }'
}
# True once recording NAME holds sound after byte FROM.
sounds_after() { [ -n "$(onset_after "$1" "$2")" ]; }
# True when the last 0.4 s of recording NAME, longer than one loop of the sound, hold sound.
sounds_now() {
    local to seconds
    to=$(recorded "$1")
    [ "$to" -ge 76800 ] || return 1
    read -r seconds _ < <(levels_between "$1" $((to - 76800)) "$to")
    awk -v s="$seconds" 'BEGIN { exit !(s > 0) }'
}
# Fails unless recording NAME's second after byte FROM (waited for) is loud, or silent.
#   expect_level NAME FROM loud|silent WHAT
expect_level() {
    local to=$(($2 + bytes_per_second)) seconds left right
    wait_until 10 "the recording of $1 stopped" grown_to "$1" "$to"
    read -r seconds left right < <(levels_between "$1" "$2" "$to")
    echo "$4: $1 has $seconds s of sound, RMS left $left, right $right"
    if [ "$3" = loud ]; then
        awk -v l="$left" -v r="$right" 'BEGIN { exit !(l + r > 0.004) }' || fail "$4: $1 does not hear the sound"
    else
        awk -v l="$left" -v r="$right" 'BEGIN { exit !(l + r < 0.0004) }' || fail "$4: $1 is not silent"
    fi
}
# The seconds of silence longer than 0.1 s in recording NAME's bytes FROM to TO, after its
# first sound: the blip's own quiet end is shorter.
gaps_between() {
    local whole kept
    part "$@"
    whole=$(sox "${raw[@]}" "$work/part.raw" -n silence 1 0.01 0.1% stat 2>&1 | awk '/^Length/ {print $3}')
    kept=$(sox "${raw[@]}" "$work/part.raw" -n silence 1 0.01 0.1% -1 0.1 0.1% stat 2>&1 \
        | awk '/^Length/ {print $3}')
    awk -v w="$whole" -v k="$kept" 'BEGIN { printf "%.3f\n", w - k }'
}
# Waits for sound on NAME after byte FROM and prints how long after FROM it began.
#   time_to_sound NAME FROM SECONDS WHAT
time_to_sound() {
    wait_until "$3" "$4: no sound on $1 within $3 s" sounds_after "$1" "$2"
    onset_after "$1" "$2"
}

# The words shown from the time given (Unix milliseconds) on, one text a line: those shown then,
# and every change after.
status_since() {
    awk -F '\t' -v t="$1" '$1 < t { shown = $2; next } !done { if (shown != "") print shown; done = 1 }
        { print $2 } END { if (!done && shown != "") print shown }' "$status_log"
}
# The output the line names: its Output line without the rate.
output_named() { awk -F ' [|] ' '{ for (i = 1; i <= NF; ++i) if ($i ~ /^Output: /) {
    sub(/^Output: /, "", $i); sub(/, [0-9]+ Hz$/, "", $i); print $i } }'; }
seconds_since() { awk -v a="$1" -v b="$(now_ms)" 'BEGIN { printf "%.3f\n", (b - a) / 1000 }'; }

# What the program said, without the engine's log.
lost_text="Sound output lost: waiting for the sound server"
# Fails if the status line ever told of a lost output since the time given.
never_lost_since() {
    if status_since "$1" | grep -qF "Sound output lost"; then
        status_since "$1" >&2
        fail "$2: the status line told of a lost output"
    fi
}

args=()
[ "$mode" = unplug ] && args=("--device=$second_name")
playing_on=first
[ "$mode" = unplug ] && playing_on=second
record first first
record second second
(cd / && exec "$program" "${args[@]}") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
    || { cat "$work/app.log"; fail "no window appeared"; }
xdotool windowfocus --sync "$wid"
watch_status
xdotool key alt+i
wait_until 10 "the program opened no stream on $server" has_stream
xdotool key alt+b
wait_until 10 "the status line does not say Playing" status_starts Playing
wait_until 10 "no sound on $playing_on after Begin Play" sounds_now "$playing_on"
echo "status line: $(status_now)"
echo "OpenAL Soft plays through its $(sed -n 's/.*Added "\(.*\)" for playback.*/\1/p' "$work/app.log" | head -n 1) backend"
other=second
[ "$playing_on" = second ] && other=first
from=$(recorded "$playing_on")
from_other=$(recorded "$other")
expect_level "$playing_on" "$from" loud "playing"
expect_level "$other" "$from_other" silent "playing"

# Where each sink's recording stood when the sound was last sent elsewhere.
asked_first=
asked_second=
note_asked() {
    asked_first=$(recorded first)
    asked_second=$(recorded second)
}

# True once the program's stream STREAM plays on SINK; fails if the program opened another.
#   stream_on SINK STREAM
stream_on() {
    [ "$(stream_id)" = "$2" ] || fail "the program opened a new stream on $(stream_sink) after the move to $1"
    [ "$(stream_sink)" = "$1" ]
}
# Moves the program's stream to SINK (see move_stream_to) and waits until the server has moved it.
move_stream() {
    local sink=$1 id
    id=$(stream_id)
    note_asked
    move_stream_to "$id" "$sink"
    wait_until 10 "the server did not move the stream to $sink" stream_on "$sink" "$id"
}

# Sends the sound to second by COMMAND..., and checks it is heard there, first silent; the time
# it took is printed, not judged: how fast is a measurement, not a pass or a fail.
# The time from the command to the sound on second goes to $moved_after.
moved_after=
sent_to_second() {
    local what=$1 from_first from_second
    shift
    note_asked
    "$@" || fail "$what: $* failed"
    from_first=$asked_first
    from_second=$asked_second
    moved_after=$(time_to_sound second "$from_second" 10 "$what")
    echo "TIME: $what -> sound on second: $moved_after s"
    expect_level second $((from_second + bytes_per_second)) loud "$what, from 1 s on"
    expect_level first $((from_first + bytes_per_second)) silent "$what, from 1 s on"
}

case "$mode" in
default)
    changed_ms=$(now_ms)
    sent_to_second "default output second" pactl set-default-sink second
    # From when the sound moved on, the line names the desktop's default or second, never first.
    sleep 1
    named_since=$(awk -v c="$changed_ms" -v m="$moved_after" 'BEGIN { printf "%d", c + m * 1000 }')
    status_since "$named_since" | output_named | sort -u > "$work/named"
    echo "the Output line since the sound moved: $(paste -sd ';' "$work/named")"
    [ -s "$work/named" ] || fail "the status line names no output"
    while read -r named; do
        [ "$named" = "the desktop's default output" ] || [ "$named" = "$second_name" ] \
            || fail "after the default change the status line names '$named'"
    done < "$work/named"
    ;;
move)
    sent_to_second "stream moved to second" move_stream second
    # Not pulled back: still there 3 s after the move.
    from_first=$(recorded first)
    from_second=$(recorded second)
    sleep 2
    expect_level second $((from_second + bytes_per_second)) loud "3 s after the move"
    expect_level first $((from_first + bytes_per_second)) silent "3 s after the move"
    [ "$(stream_sink)" = second ] || fail "the stream is on $(stream_sink), not on second"
    ;;
unplug)
    module=$(pactl list short modules | awk -F '\t' '$2 == "module-null-sink" && $3 ~ /sink_name=second( |$)/ { print $1 }')
    [ -n "$module" ] || fail "no module of the sink second"
    from_first=$(recorded first)
    unplugged_ms=$(now_ms)
    pactl unload-module "$module" || fail "pactl unload-module $module failed"
    fallback=$(time_to_sound first "$from_first" 10 "second removed")
    echo "TIME: second removed -> sound on first: $fallback s"
    expect_level first $((from_first + bytes_per_second * 3 / 2)) loud "second removed, from 1.5 s on"
    gone="$second_name is gone: playing on the default output"
    wait_until 10 "the status line does not say '$gone'" status_has "$gone"
    echo "after $(seconds_since "$unplugged_ms") s the status line says: $(status_now)"
    never_lost_since "$unplugged_ms" "second removed"
    ;;
menu)
    point_output_menu_at "$second_index"
    from_first=$(recorded first)
    from_second=$(recorded second)
    xdotool key Return
    chosen=$(time_to_sound second "$from_second" 10 "second chosen in the menu")
    echo "TIME: menu choice -> sound on second: $chosen s"
    wait_until 10 "the menus did not close on Return" shows_windows 1
    # The loop goes on there: no break in the two seconds from the first sound.
    start=$((from_second + $(awk -v t="$chosen" -v b="$bytes_per_second" 'BEGIN { printf "%d", t * b / 4 }') * 4))
    wait_until 10 "the recording of second stopped" grown_to second $((start + 2 * bytes_per_second))
    gaps=$(gaps_between second "$start" $((start + 2 * bytes_per_second)))
    echo "silence on second in the 2 s from its first sound: $gaps s"
    awk -v g="$gaps" 'BEGIN { exit !(g < 0.05) }' || fail "the sound on second broke off for $gaps s"
    expect_level first $((from_first + bytes_per_second)) silent "second chosen, from 1 s on"
    [ "$(status_now | output_named)" = "$second_name" ] \
        || fail "the status line does not name second: $(status_now)"
    ;;
restart | restart_close)
    killed_ms=$(now_ms)
    kill_sound_server
    stop_recording
    # 1.24's PipeWire backend tells nothing of the loss: the program finds it from the mixing
    # clock, which takes some seconds.
    wait_until 15 "the status line does not say '$lost_text'" status_has "$lost_text"
    echo "after $(seconds_since "$killed_ms") s the status line says: $(status_now)"
    [ "$(xdotool search --onlyvisible --pid "$app_pid" 2> /dev/null | wc -l)" -eq 1 ] \
        || fail "the window did not stay alone on the screen"
    if [ "$mode" = restart_close ]; then
        xdotool windowfocus --sync "$wid" key ctrl+q
        finish
        program_log
        [ "$code" -eq 0 ] || fail "exit code $code after Ctrl+Q while waiting for the server"
    else
        sleep 1
        starting_ms=$(now_ms)
        restart_sound_server "$work" first second
        back_ms=$(now_ms)
        echo "the server took $(awk -v a="$starting_ms" -v b="$back_ms" 'BEGIN { printf "%.3f", (b - a) / 1000 }') s to start with its sinks"
        record first first2
        # The recording begins as the server returns: the time to its first sound, and the
        # moments between.
        onset=$(time_to_sound first2 0 10 "the server's return")
        back=$(awk -v b="$back_ms" -v r="$recording_ms" -v o="$onset" \
            'BEGIN { printf "%.3f\n", (r - b) / 1000 + o }')
        echo "TIME: server back -> sound on first: $back s"
        wait_until 10 "the status line does not say Playing again" status_starts Playing
        playing_ms=$(awk -F '\t' '/Sound output lost/ { lost = 1 } lost && $2 ~ /^Playing/ { print $1; exit }' "$status_log")
        echo "TIME: server back -> status line Playing: $(awk -v a="$back_ms" -v b="$playing_ms" 'BEGIN { printf "%.3f", (b - a) / 1000 }') s"
        echo "the status line says: $(status_now)"
        expect_level first2 "$(recorded first2)" loud "after the server's return"
    fi
    ;;
pause)
    started_ms=$(now_ms)
    for seconds in 2 8; do
        kill -STOP "$app_pid"
        sleep "$seconds"
        kill -CONT "$app_pid"
        sleep 1
        expect_level "$playing_on" "$(recorded "$playing_on")" loud "after a stop of $seconds s"
        if [ "$seconds" = 2 ]; then
            sent_to_second "after a stop of 2 s, default output second" pactl set-default-sink second
            playing_on=second
        else
            move_stream first
            from_first=$asked_first
            back=$(time_to_sound first "$from_first" 10 "after a stop of 8 s, moved to first")
            echo "TIME: after a stop of 8 s, stream moved to first -> sound on first: $back s"
            expect_level first $((from_first + bytes_per_second)) loud "moved to first, from 1 s on"
        fi
    done
    never_lost_since "$started_ms" "after the stops"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

echo "status line at the end: $(status_now)"
if [ -n "$app_pid" ]; then
    stop_recording
    close_window "$wid"
    finish
    program_log
    [ "$code" -eq 0 ] || fail "exit code $code after the close"
fi
echo "PASS: $mode on $server"
