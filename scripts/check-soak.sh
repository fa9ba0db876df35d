#!/usr/bin/env bash
# Holds the real program playing for a long time while the desktop changes under it, and fails
# unless it lives through it unchanged: on a private X server and a private sound server with
# two outputs (null sinks "first", the default, and "second"), it plays blip.wav at High quality
# while a key goes to the window every 200 ms, the default output changes every minute, the
# stream is moved to the other output every 90 s, Initialise and Begin Play build the scene
# anew every 2 minutes and the server is killed and started again every 10 minutes. Both
# outputs are recorded and the process is sampled every 5 s.
# Usage: scripts/check-soak.sh [--minutes N] [--pipewire] [--log DIR] [build folder]
#   (build folder: build/ci unless told, built with its tests; N: 10 unless told; PulseAudio
#   unless --pipewire)
# It prints RSS, threads, open files and CPU, every dropout (a silence of more than 300 ms while
# playing, outside the 10 s after a restart and the time from Initialise to a second after Begin
# Play) and how long the sound took to come back after each restart, and fails if the program
# dies, does not exit 0 when its window is closed, grows (RSS more than 5 MB above its steady
# level; threads or open files at all, Qt's thread pool counted apart), drops out, or does not
# play again within 5 s of the server's return. The steady level is the one 5 minutes in; a
# run shorter than 20 minutes restarts the server once, halfway, initialises at a quarter and
# three quarters of the run and takes the steady level at a third, so that even a run of two
# minutes sees a restart and an Initialise after it.
# With --log DIR the samples (samples.tsv), the events (events.tsv), the status line, the
# program's and the servers' output and the verdict (report.txt) are kept in DIR, copied there
# every minute and at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
usage="usage: $0 [--minutes N] [--pipewire] [--log DIR] [build folder]"
minutes=10
server=pulseaudio
log_dir=
build=build/ci
while [[ $# -gt 0 ]]; do
    case $1 in
    --minutes) minutes=${2:?$usage}; shift 2 ;;
    --pipewire) server=pipewire; shift ;;
    --log) log_dir=${2:?$usage}; shift 2 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) build=$1; shift ;;
    esac
done
[[ $minutes =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
program=$(realpath "$build/bin/virelda" 2> /dev/null) || program=
x_close=$(realpath "$build/tests/e2e/x_close" 2> /dev/null) || x_close=
here=$root/tests/e2e
# shellcheck source=../tests/e2e/private_session.sh
source "$here/private_session.sh"

fail() {
    echo "FAIL: $*" >&2
    tell_last_words 3
    echo "FAIL: $*" >> "${work:-/dev/null}/report.txt" 2> /dev/null || true
    exit 1
}
[ -x "$program" ] || fail "no program in $build: build it with its tests first (cmake --preset ci && cmake --build --preset ci)"
[ -x "$x_close" ] || fail "no x_close in $build: build it with its tests first"
python=/usr/bin/python3
tools=(Xvfb xdotool pactl parecord dbus-launch accessibility)
case "$server" in
pulseaudio) skip_without_pulseaudio ;;
pipewire) tools+=(pipewire wireplumber pipewire-pulse pw-metadata) ;;
esac
require_tools "${tools[@]}"

# The schedule, in seconds from the start of playing.
total=$((minutes * 60))
if [ "$total" -ge 1200 ]; then
    restart_every=600
    steady_at=300
    first_initialise=45
    initialise_every=120
else
    restart_every=$((total / 2))
    steady_at=$((total / 3))
    first_initialise=$((total / 4))
    initialise_every=$((total / 2))
fi
default_every=60
move_every=90
sample_every=5
settle=10

work=$(mktemp -d)
xvfb_pid=
dbus_pid=
bus_pid=
watch_pid=
app_pid=
keep_logs() {
    [ -n "$log_dir" ] || return 0
    mkdir -p "$log_dir"
    local file
    for file in report.txt samples.tsv events.tsv process.log status app.log parecord.log \
        pulseaudio.log pipewire.log wireplumber.log pipewire-pulse.log; do
        [ -f "$work/$file" ] && cp "$work/$file" "$log_dir/"
    done
    return 0
}
cleanup() {
    keep_logs
    end_run "$work" "$app_pid" "$watch_pid" "${record_pids[@]}" "$bus_pid" "$dbus_pid" "$xvfb_pid"
}
trap cleanup EXIT
: > "$work/report.txt"
report() { echo "$*" | tee -a "$work/report.txt"; }

start_private_x "$work"
use_private_home "$work"
mark_run "$work"
unset DBUS_SESSION_BUS_ADDRESS
"start_$server" "$work" first second
start_desktop_session "$work"

# What happened when, one "MS<TAB>EVENT<TAB>DETAIL" a line: the recordings begun (and the file
# each went to), the server killed and back, and the changes of output.
events=$work/events.tsv
: > "$events"
event() { printf '%s\t%s\t%s\n' "$(now_ms)" "$1" "${2:-}" >> "$events"; }

# Each output's monitor recorded to the server's end, as mono of 8000 Hz: enough to tell sound
# from silence in 10 ms blocks, and small enough for hours. The recordings stay on their outputs
# (see tests/e2e/run_outputs.sh). A recording's first bytes come late (about 1.8 s on PulseAudio,
# whose idle null sink renders in long blocks until a client asks for less), and from then on
# in real time: its bytes are placed in time from its end, by the size noted just before its
# server or the run ends.
take=0
record_both() {
    local sink
    take=$((take + 1))
    pactl set-default-source first.monitor || fail "pactl set-default-source failed"
    for sink in first second; do
        event record "$sink.$take.raw"
        parecord --device="$sink.monitor" --raw --format=s16le --rate=8000 --channels=1 \
            --latency-msec=20 --property=node.dont-reconnect=true "$work/$sink.$take.raw" \
            2>> "$work/parecord.log" &
        record_pids+=($!)
    done
}
note_sizes() {
    local sink size
    for sink in first second; do
        size=$(stat -c %s "$work/$sink.$take.raw" 2> /dev/null) || size=0
        event size "$sink.$take.raw $size"
    done
}
# True when the last 0.3 s of either output's latest recording hold sound.
sounds_now() {
    "$python" - "$work/first.$take.raw" "$work/second.$take.raw" << 'EOF_NOW'
import array, os, sys
for name in sys.argv[1:]:
    try:
        size = os.path.getsize(name)
    except OSError:
        continue
    if size < 4800:
        continue
    with open(name, 'rb') as f:
        f.seek(size - 4800 - size % 2)
        samples = array.array('h', f.read(4800))
    if max(abs(s) for s in samples) > 8:
        sys.exit(0)
sys.exit(1)
EOF_NOW
}

# The program plays at High quality; the status line is read on the accessibility bus.
(cd / && exec "$program") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
    || fail "no window appeared"
xdotool windowfocus --sync "$wid"
watch_status
"$python" "$here/read_accessible.py" option "High Quality (Hardware)" || fail "High quality cannot be chosen"
record_both
xdotool windowfocus --sync "$wid" key alt+i
wait_until 10 "the status line does not say Ready after Initialise" status_starts Ready
xdotool key alt+b
wait_until 10 "the status line does not say Playing" status_starts Playing
wait_until 10 "no sound after Begin Play" sounds_now
status_now | grep -qF "HRTF on" || fail "not playing with HRTF: $(status_now)"
event playing
report "soak on $server for $minutes minutes: $(status_now)"

other_than() { if [ "$1" = first ]; then echo second; else echo first; fi; }
# The default output to the other one, as the desktop's sound settings do.
switch_default() {
    local to
    to=$(other_than "$(pactl get-default-sink)")
    pactl set-default-sink "$to" || fail "pactl set-default-sink $to failed"
    event default "$to"
}
# The stream to the output it is not on, as the desktop's per-application menu does.
move_stream() {
    local id sink to
    id=$(stream_id)
    sink=$(stream_sink)
    [ -n "$id" ] || fail "the program has no stream on $server"
    [ -n "$sink" ] || fail "the program's stream $id is on no sink of $server"
    to=$(other_than "$sink")
    move_stream_to "$id" "$to"
    event move "$to"
}
# Kills the server as a crash would and starts it again a second later; waits for the sound
# to come back (the verdict tells how soon: more than 5 s after the server's return fails).
back_within=5
restart() {
    note_sizes
    event kill
    kill_sound_server
    stop_recording
    sleep 1
    restart_sound_server "$work" first second
    event back
    record_both
    wait_until $((back_within * 3)) "no sound within $((back_within * 3)) s of the server's return" sounds_now
    running "$app_pid" || fail "the program ended after the server's return"
    report "server restarted at $((($(now_ms) - start_ms) / 1000)) s"
}

# High quality chosen again (the keys may have moved the option), then Alt+I and Alt+B, as a
# user builds the scene anew: silent from Initialise until it plays.
initialised=0
initialise() {
    "$python" "$here/read_accessible.py" option "High Quality (Hardware)" || fail "High quality cannot be chosen"
    event initialise
    initialised=$((initialised + 1))
    xdotool windowfocus --sync "$wid" key alt+i
    wait_until 10 "the status line does not say Ready after Initialise" status_starts Ready
    xdotool key alt+b
    wait_until 10 "the status line does not say Playing after Begin Play" status_starts Playing
    event played
    status_now | grep -qF "HRTF on" || fail "Initialise built the scene without HRTF: $(status_now)"
}

# The process: "SECONDS RSS_KB THREADS FILES CPU_TICKS POOLED" a line, POOLED the threads of
# Qt's global pool among THREADS. Its raster engine fills large areas in that pool's threads,
# which start while drawing is busy, end after 30 s idle and number at most one a core, each
# with an event file of its own: they come and go with the redraws and cannot climb, so they are
# counted apart. When the threads or the open files change, their names go to process.log.
samples=$work/samples.tsv
printf 'seconds\trss_kb\tthreads\tfiles\tcpu_ticks\tpooled\n' > "$samples"
counted=
sample() {
    local rss threads files stat fields pooled
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status") || return 1
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$app_pid/status") || return 1
    files=$(find "/proc/$app_pid/fd" -mindepth 1 -maxdepth 1 2> /dev/null | wc -l)
    read -r stat < "/proc/$app_pid/stat" || return 1
    read -ra fields <<< "${stat##*) }"
    pooled=$(cat /proc/"$app_pid"/task/*/comm 2> /dev/null | grep -cx 'Thread (pooled)') || true
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$rss" "$threads" "$files" $((fields[11] + fields[12])) \
        "${pooled:-0}" >> "$samples"
    if [ "$threads $files" != "$counted" ]; then
        {
            echo "at $1 s: $threads threads, $files open files"
            echo "  threads: $(cat /proc/"$app_pid"/task/*/comm 2> /dev/null | sort | uniq -c | awk '{ n = $1; sub(/^ *[0-9]+ /, ""); printf "%s%s", (NR > 1 ? ", " : ""), $0 (n > 1 ? " x" n : "") }')"
            find "/proc/$app_pid/fd" -mindepth 1 -maxdepth 1 -printf '  %f -> %l\n' 2> /dev/null | sort -n -k 1
        } >> "$work/process.log"
        counted="$threads $files"
    fi
}

# A key every 200 ms to the window, the focus walking the controls (Tab, Shift+Tab) and the
# arrow and page keys changing the one it is on. Each change is taken back by the next key, so
# the controls stay where they were, give or take a step: the sound stays audible, and any
# silence is one the program caused. Space and Return, which would press the buttons, are not
# among them.
keys=(Tab shift+Tab Left Right Up Down Page_Up Page_Down)
declare -A inverse=([Left]=Right [Right]=Left [Up]=Down [Down]=Up [Page_Up]=Page_Down [Page_Down]=Page_Up)
pending=
sent=0
send_key() {
    local key
    if [ -n "$pending" ]; then
        key=$pending
        pending=
    else
        key=${keys[RANDOM % ${#keys[@]}]}
        pending=${inverse[$key]:-}
    fi
    xdotool windowfocus "$wid" key "$key" 2> /dev/null || fail "xdotool could not send $key"
    sent=$((sent + 1))
}

start_ms=$(now_ms)
next_default=$default_every
next_move=$move_every
next_restart=$restart_every
next_initialise=$first_initialise
next_sample=0
next_keep=60
tick_ms=$start_ms
while :; do
    elapsed=$((($(now_ms) - start_ms) / 1000))
    [ "$elapsed" -ge "$total" ] && break
    running "$app_pid" || fail "the program ended after $elapsed s"
    if [ "$elapsed" -ge "$next_sample" ]; then
        sample "$elapsed" || fail "the program ended after $elapsed s"
        next_sample=$((next_sample + sample_every))
    fi
    if [ "$elapsed" -ge "$next_keep" ]; then
        keep_logs
        next_keep=$((next_keep + 60))
    fi
    if [ "$elapsed" -ge "$next_restart" ]; then
        restart
        next_restart=$((next_restart + restart_every))
        # Where the server came back, the default is first again: the changes go on from there.
        tick_ms=$(now_ms)
        continue
    fi
    if [ "$elapsed" -ge "$next_initialise" ]; then
        initialise
        next_initialise=$((next_initialise + initialise_every))
    fi
    if [ "$elapsed" -ge "$next_default" ]; then
        switch_default
        next_default=$((next_default + default_every))
    fi
    if [ "$elapsed" -ge "$next_move" ]; then
        move_stream
        next_move=$((next_move + move_every))
    fi
    send_key
    tick_ms=$((tick_ms + 200))
    wait_ms=$((tick_ms - $(now_ms)))
    if [ "$wait_ms" -gt 0 ]; then
        sleep "$(printf '0.%03d' "$wait_ms")"
    else
        tick_ms=$(now_ms)
    fi
done
sample "$total" || fail "the program ended at the end"
note_sizes
event end
stop_recording

kill "$watch_pid" 2> /dev/null || true
wait "$watch_pid" 2> /dev/null || true
watch_pid=
close_window "$wid"
finish
closed=$code
report "keys sent: $sent; Initialise pressed $initialised times; the program's exit code after the close: $closed"

# The verdict, from the samples, the events and the recordings.
verdict=0
"$python" - "$work" "$steady_at" "$settle" "$back_within" > "$work/verdict" << 'EOF_VERDICT' || verdict=$?
import array, os, sys
work, steady_at, settle, back_within = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
events = [line.rstrip('\n').split('\t') for line in open(os.path.join(work, 'events.tsv'))]
start = next(int(t) for t, e, _ in events if e == 'playing')
end = next(int(t) for t, e, _ in events if e == 'end')
# Time is counted in blocks of 10 ms from the start of playing.
BLOCK, RATE = 10, 8000
blocks = (end - start) // BLOCK
heard = bytearray(blocks)
# Where each recording's bytes began: placed from the last size noted for it.
began = {}
for t, e, detail in events:
    if e == 'size':
        name, size = detail.split(' ')
        began[name] = int(t) - int(size) // 2 * 1000 // RATE
per = RATE * BLOCK // 1000
for name, at in began.items():
    samples = array.array('h')
    with open(os.path.join(work, name), 'rb') as f:
        data = f.read()
    samples.frombytes(data[:len(data) - len(data) % 2])
    first = (at - start) // BLOCK
    for i in range(len(samples) // per):
        b = first + i
        if 0 <= b < blocks:
            part = samples[i * per:(i + 1) * per]
            if max(part) > 8 or min(part) < -8:
                heard[b] = 1
# The time a restart may take: from the kill to 10 s after the server's return.
excused = bytearray(blocks)
kill = None
backs = []
for t, e, _ in events:
    if e == 'kill':
        kill = int(t)
    elif e == 'back':
        backs.append(int(t))
        for b in range(max(0, (kill - start) // BLOCK), min(blocks, (int(t) + settle * 1000 - start) // BLOCK)):
            excused[b] = 1
# And the scene built anew: from Initialise to a second after Begin Play.
asked = None
for t, e, _ in events:
    if e == 'initialise':
        asked = int(t)
    elif e == 'played':
        for b in range(max(0, (asked - start) // BLOCK), min(blocks, (int(t) + 1000 - start) // BLOCK)):
            excused[b] = 1
dropouts = []
longest = 0
run = 0
for b in range(blocks + 1):
    if b < blocks and not heard[b] and not excused[b]:
        run += 1
        continue
    longest = max(longest, run)
    if run * BLOCK > 300:
        dropouts.append(((b - run) * BLOCK / 1000, run * BLOCK / 1000))
    run = 0
playing = sum(1 for b in range(blocks) if not excused[b]) * BLOCK / 1000
silent = sum(1 for b in range(blocks) if not excused[b] and not heard[b]) * BLOCK / 1000
print("played %.0f s outside the restarts and Initialise, of them %.2f s silent in gaps of any length, the longest %.2f s"
      % (playing, silent, longest * BLOCK / 1000))
for at, length in dropouts:
    print("DROPOUT: %.2f s of silence at %.2f s" % (length, at))
print("dropouts (silences over 0.3 s outside the restarts and Initialise): %d" % len(dropouts))
# From each return of the server to the first sound; a recording that began later than the
# sound came can only tell it was there by then ("at most").
returns = []
for n, back in enumerate(backs):
    b = (back - start) // BLOCK
    while b < blocks and not heard[b]:
        b += 1
    seconds = (b * BLOCK - (back - start)) / 1000 if b < blocks else None
    opened = min((at for name, at in began.items() if name.endswith('.%d.raw' % (n + 2))), default=back)
    returns.append((seconds, seconds is not None and b * BLOCK <= opened - start + 2 * BLOCK))
print("server back -> sound: %s" % (", ".join(
    "never" if r is None else ("at most " if late else "") + "%.2f s" % r for r, late in returns) or "no restart"))
rows = [line.split('\t') for line in open(os.path.join(work, 'samples.tsv'))][1:]
rows = [tuple(int(x) for x in r) for r in rows]
# Qt's pool apart: its threads, and the event file each has.
pooled = [r[5] for r in rows]
rows = [(r[0], r[1], r[2] - r[5], r[3] - r[5], r[4]) for r in rows]
# Threads and files come and go while a device is opened anew: the samples of those times are
# left out, from a kill to 10 s after the return, and from Initialise to 10 s after playing.
windows = [((k - start) / 1000, (b - start) / 1000 + settle) for k, b in
           zip([int(t) for t, e, _ in events if e == 'kill'], backs)]
windows += [((a - start) / 1000, (p - start) / 1000 + settle) for a, p in
            zip([int(t) for t, e, _ in events if e == 'initialise'],
                [int(t) for t, e, _ in events if e == 'played'])]
calm = [r for r in rows if not any(a <= r[0] <= z for a, z in windows)]
steady = next((r for r in calm if r[0] >= steady_at), None)
faults = []
if steady is None:
    faults.append("no sample after %d s to take the steady level from" % steady_at)
else:
    later = [r for r in rows if r[0] >= steady[0]]
    later_calm = [r for r in calm if r[0] >= steady[0]]
    top = max(later, key=lambda r: r[1])
    print("RSS: %.1f MB at the start, %.1f MB at %d s (the steady level), %.1f MB at the end, at most %.1f MB (at %d s)"
          % (rows[0][1] / 1024, steady[1] / 1024, steady[0], rows[-1][1] / 1024, top[1] / 1024, top[0]))
    print("threads (Qt's pool apart): %d at %d s, %d to %d after it; open files (its event files apart): %d at %d s, %d to %d after it (outside the restarts and Initialise)"
          % (steady[2], steady[0], min(r[2] for r in later_calm), max(r[2] for r in later_calm),
             steady[3], steady[0], min(r[3] for r in later_calm), max(r[3] for r in later_calm)))
    if top[1] > steady[1] + 5 * 1024:
        faults.append("RSS grew %.1f MB beyond its steady level" % ((top[1] - steady[1]) / 1024))
    for column, what in ((2, "threads"), (3, "open files")):
        grown = [r for r in later_calm if r[column] > steady[column]]
        if grown:
            faults.append("%s grew from %d to %d (at %d s)" % (what, steady[column], grown[0][column], grown[0][0]))
print("Qt's pool: %d to %d threads (at most %d, one a core)" % (min(pooled), max(pooled), os.cpu_count()))
if max(pooled) > os.cpu_count():
    faults.append("Qt's pool grew to %d threads, past one a core" % max(pooled))
ticks = os.sysconf('SC_CLK_TCK')
seconds = rows[-1][0] - rows[0][0]
cpu = (rows[-1][4] - rows[0][4]) / ticks
busiest = max(((b[4] - a[4]) / ticks / (b[0] - a[0]) for a, b in zip(rows, rows[12:]) if b[0] > a[0]), default=0)
print("CPU: %.1f s in %d s, %.1f %% of a core on average, %.1f %% in its busiest minute"
      % (cpu, seconds, 100 * cpu / max(seconds, 1), 100 * busiest))
if dropouts:
    faults.append("%d dropouts" % len(dropouts))
for r, _ in returns:
    if r is None or r > back_within:
        faults.append("the sound came back %s after a server's return" % ("never" if r is None else "%.2f s" % r))
for fault in faults:
    print("FAIL: " + fault)
sys.exit(1 if faults else 0)
EOF_VERDICT
tee -a "$work/report.txt" < "$work/verdict"
[ "$closed" -eq 0 ] || fail "the program exited $closed after its window was closed"
[ "$verdict" -eq 0 ] || fail "the soak on $server failed"
report "PASS: soak on $server for $minutes minutes"
