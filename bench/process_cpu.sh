#!/usr/bin/env bash
# CPU of the real program over ten seconds, idle with its window open and while one source
# plays at Medium quality (HRTF), beside its references measured in the same run: a bare Qt
# window of the same size for idle, and the same sound in plain OpenAL Soft calls for playing.
#   process_cpu.sh VIRELDA BARE_WINDOW RAW_OPENAL
set -euo pipefail
program=$1
bare=$2
raw=$3
seconds=${SECONDS_TO_MEASURE:-10}
# Playing costs what OpenAL Soft's mixing costs: the window adds at most a tenth to it.
play_goal=1.10

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "process_cpu: $*" >&2
    exit 1
}
# shellcheck source=../scripts/lib/x_session.sh
source "$(dirname "$0")/../scripts/lib/x_session.sh"
start_private_x "$work"
pids+=("$xvfb_pid")
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work" QT_QPA_PLATFORM=xcb
# OpenAL Soft's null output mixes in real time, like a sound card, but plays nothing.
export ALSOFT_DRIVERS=null ALSOFT_CONF=/dev/null

# CPU nanoseconds of every thread of the process, and the main thread's wake-ups.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d\n", s}'; }
wakeups() { awk '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2} END {print v + n}' "/proc/$1/task/$1/status"; }

# Each program is measured over the same interval as its reference, both on one core, so that
# whatever else the machine does touches them alike.
# Prints, for each process: CPU ms over the interval, main-thread wake-ups per second.
measure_pair() {
    local a=$1 b=$2 ca0 wa0 cb0 wb0 ca1 wa1 cb1 wb1
    ca0=$(cpu_ns "$a"); wa0=$(wakeups "$a"); cb0=$(cpu_ns "$b"); wb0=$(wakeups "$b")
    sleep "$seconds"
    ca1=$(cpu_ns "$a"); wa1=$(wakeups "$a"); cb1=$(cpu_ns "$b"); wb1=$(wakeups "$b")
    awk -v ca=$((ca1 - ca0)) -v wa=$((wa1 - wa0)) -v cb=$((cb1 - cb0)) -v wb=$((wb1 - wb0)) \
        -v s="$seconds" 'BEGIN { printf "%.1f %.1f %.1f %.1f\n", ca / 1e6, wa / s, cb / 1e6, wb / s }'
}

core=$(($(nproc) - 1))
start_window() {
    taskset -c "$core" "$1" > /dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    local wid
    wid=$(timeout 15 xdotool search --sync --pid "$pid" --name "$2" | head -n 1)
    sleep 1
    echo "$pid $wid"
}

read -r bare_pid _ < <(start_window "$bare" '^Bare$')
read -r app_pid app_wid < <(start_window "$program" '^Virelda$')
read -r idle_cpu idle_wake bare_cpu bare_wake < <(measure_pair "$app_pid" "$bare_pid")
kill "$bare_pid"

taskset -c "$core" "$raw" play > /dev/null &
raw_pid=$!
pids+=("$raw_pid")
xdotool windowfocus --sync "$app_wid" key alt+i
sleep 1
xdotool key alt+b
sleep 1
read -r play_cpu play_wake raw_cpu _ < <(measure_pair "$app_pid" "$raw_pid")

verdict() { awk -v ok="$1" 'BEGIN { print (ok ? "met" : "missed") }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) }'; }

echo "| over ${seconds} s, CPU of all threads, wake-ups of the main thread | virelda | reference | ratio | goal | |"
echo "|---|---|---|---|---|---|"
echo "| idle, window open: main wake-ups / s | $idle_wake | bare Qt window $bare_wake | | none of our own: at most the bare window's | $(verdict "$(at_most "$idle_wake" "$bare_wake")") |"
echo "| idle, window open: CPU | $idle_cpu ms | bare Qt window $bare_cpu ms | | at most the bare window's + 1 ms | $(verdict "$(at_most "$idle_cpu" "$(awk -v b="$bare_cpu" 'BEGIN { print b + 1 }')")") |"
ratio=$(awk -v a="$play_cpu" -v b="$raw_cpu" 'BEGIN { printf "%.2f", a / b }')
echo "| one source playing, Medium: CPU | $play_cpu ms | raw OpenAL Soft $raw_cpu ms | $ratio | at most $play_goal | $(verdict "$(at_most "$ratio" "$play_goal")") |"
echo "| one source playing, Medium: main wake-ups / s | $play_wake | bare Qt window idle $bare_wake | | none of our own: at most the bare window's | $(verdict "$(at_most "$play_wake" "$bare_wake")") |"
