#!/usr/bin/env bash
# CPU of one step of the Angle bar held down (a Right or Left key every 20 ms, as a key repeats
# when held), in the real program under a private X server, against the same controls built
# plainly (plain_form move: the bar, its readout and a plan painted anew, nothing else). All
# threads of each process count, less what the same process uses over as long a time without
# keys. Each round starts both afresh and measures one after the other, taking turns to go first,
# both on one core; the figure is the median of the rounds' ratios with their interquartile
# range. The second row has the program's scene built (Alt+I on OpenAL Soft's null output, whose
# mixer then runs all the time), against the plain program again.
#   move_cpu.sh VIRELDA PLAIN_FORM [ROUNDS]
set -euo pipefail
program=$1
plain=$2
rounds=${3:-9}
# 100 steps up, 100 down: the bar never reaches an end, where a key would change nothing.
steps=100
delay_ms=20
goal=1.10

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    stop_private_x
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "move_cpu: $*" >&2
    exit 1
}
# shellcheck source=../scripts/lib/x_session.sh
source "$(dirname "$0")/../scripts/lib/x_session.sh"
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work" QT_QPA_PLATFORM=xcb
export ALSOFT_DRIVERS=null ALSOFT_CONF=/dev/null

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{s += $1} END {printf "%d\n", s}'; }

core=$(($(nproc) - 1))
start_window() {
    taskset -c "$core" "$@" > /dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    echo "$pid"
}
# The window on screen: Qt makes windows of its own, unmapped, and a search fails now and then
# while it makes and drops them at start: look again.
window_of() {
    local wid
    for _ in $(seq 75); do
        wid=$(xdotool search --onlyvisible --pid "$1" --name "$2" 2> /dev/null | head -n 1) || true
        [ -n "$wid" ] && { echo "$wid"; return; }
        sleep 0.2
    done
    fail "no window named $2 of process $1 within 15 s"
}

keys=()
for _ in $(seq "$steps"); do keys+=(Right); done
for _ in $(seq "$steps"); do keys+=(Left); done

now_ns() { date +%s%N; }

# CPU microseconds per step of the bar in the process PID, whose window WID has the bar focused,
# less what the process uses meanwhile without keys (a built scene's mixer runs all the time):
# that is measured over 2 s first and counted for as long as the keys took.
per_step_us() {
    local pid=$1 wid=$2 before after idle0 idle1 t0 t1
    xdotool windowfocus --sync "$wid"
    sleep 0.3
    idle0=$(cpu_ns "$pid")
    t0=$(now_ns)
    sleep 2
    idle1=$(cpu_ns "$pid")
    t1=$(now_ns)
    before=$(cpu_ns "$pid")
    local k0 k1
    k0=$(now_ns)
    xdotool key --delay "$delay_ms" "${keys[@]}"
    # What the last keys queued is drawn.
    sleep 0.2
    k1=$(now_ns)
    after=$(cpu_ns "$pid")
    [ "$after" -gt "$before" ] || fail "process $pid used no CPU: the keys did not reach it"
    awk -v d=$((after - before)) -v i=$((idle1 - idle0)) -v ti=$((t1 - t0)) -v tk=$((k1 - k0)) \
        -v n=$((2 * steps)) 'BEGIN { printf "%.1f\n", (d - i * tk / ti) / 1e3 / n }'
}

# Pairs of figures, one line per round: program, plain.
: > "$work/bare" && : > "$work/scene"
for round in $(seq "$rounds"); do
    # An X server of the round's own: nothing of the last round's clients reaches this one's.
    start_private_x "$work"
    app_pid=$(start_window "$program")
    plain_pid=$(start_window "$plain" move)
    app_wid=$(window_of "$app_pid" '^Virelda$')
    plain_wid=$(window_of "$plain_pid" '^Plain$')
    sleep 1
    # The program starts with the plan focused; the Angle bar is next in the Tab order.
    xdotool windowfocus --sync "$app_wid" key Tab
    sleep 0.3
    # Every value once unmeasured, so that neither pays for its first drawing of a readout's
    # glyphs (or any other first use) in the figures.
    for wid in "$app_wid" "$plain_wid"; do
        xdotool windowfocus --sync "$wid" key --delay 5 "${keys[@]}"
    done
    sleep 0.3
    if [ $((round % 2)) -eq 1 ]; then
        a=$(per_step_us "$app_pid" "$app_wid"); p=$(per_step_us "$plain_pid" "$plain_wid")
    else
        p=$(per_step_us "$plain_pid" "$plain_wid"); a=$(per_step_us "$app_pid" "$app_wid")
    fi
    echo "$a $p" >> "$work/bare"
    xdotool windowfocus --sync "$app_wid" key alt+i
    sleep 1
    # A key clicks its button without taking the focus: the bar keeps it.
    if [ $((round % 2)) -eq 1 ]; then
        p=$(per_step_us "$plain_pid" "$plain_wid"); a=$(per_step_us "$app_pid" "$app_wid")
    else
        a=$(per_step_us "$app_pid" "$app_wid"); p=$(per_step_us "$plain_pid" "$plain_wid")
    fi
    echo "$a $p" >> "$work/scene"
    kill "$app_pid" "$plain_pid" 2> /dev/null || true
    while kill -0 "$app_pid" 2> /dev/null || kill -0 "$plain_pid" 2> /dev/null; do sleep 0.1; done
    stop_private_x
done

# Median and quartiles of a column of numbers.
quantiles() {
    sort -g | awk '
        function at(q,   x, i) { x = q * (NR - 1) + 1; i = int(x); return v[i] + (v[i + 1 < NR ? i + 1 : NR] - v[i]) * (x - i) }
        { v[NR] = $1 }
        END { printf "%.3f %.3f %.3f\n", at(0.5), at(0.25), at(0.75) }'
}
row() {
    local what=$1 file=$2 with_goal=$3 am pm r rl rh verdict=""
    read -r am _ _ < <(awk '{ print $1 }' "$file" | quantiles)
    read -r pm _ _ < <(awk '{ print $2 }' "$file" | quantiles)
    read -r r rl rh < <(awk '{ print $1 / $2 }' "$file" | quantiles)
    if [ "$with_goal" = 1 ]; then
        verdict="at most $goal | $(awk -v r="$r" -v g="$goal" 'BEGIN { print (r <= g ? "met" : "missed") }')"
    else
        verdict=" | "
    fi
    printf "| %s | %.0f us | %.0f us | %.2f | %.2f to %.2f | %s |\n" "$what" "$am" "$pm" "$r" "$rl" "$rh" "$verdict"
}

echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo
echo "| CPU of one step of the Angle bar held down, a key every ${delay_ms} ms, $rounds rounds of $((2 * steps)) steps | virelda: median | plain, same controls: median | ratio of the rounds: median | interquartile range | goal | |"
echo "|---|---|---|---|---|---|---|"
row "window only, before Initialise" "$work/bare" 1
row "scene built (Alt+I, null output)" "$work/scene" 0
