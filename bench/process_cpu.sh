#!/usr/bin/env bash
# CPU of the real program over ten seconds, idle with its window open and while one HRTF source
# plays, beside a bare Qt window of the same size: CPU time and wake-ups of the main thread.
#   process_cpu.sh VIRELDA BARE_WINDOW
set -euo pipefail
program=$1
bare=$2
seconds=${SECONDS_TO_MEASURE:-10}

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work" QT_QPA_PLATFORM=xcb
# OpenAL Soft's null output mixes in real time, like a sound card, but plays nothing.
export ALSOFT_DRIVERS=null ALSOFT_CONF=/dev/null

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wakeups() { awk '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2} END {print v + n}' "/proc/$1/task/$1/status"; }

# Prints: CPU percent of one core, main-thread wake-ups per second.
measure() {
    local pid=$1 c0 w0 c1 w1
    c0=$(cpu_ticks "$pid"); w0=$(wakeups "$pid")
    sleep "$seconds"
    c1=$(cpu_ticks "$pid"); w1=$(wakeups "$pid")
    awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v t="$ticks" -v s="$seconds" \
        'BEGIN { printf "%.2f %.1f\n", 100 * c / t / s, w / s }'
}

start() {
    "$1" > /dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    local wid
    wid=$(timeout 15 xdotool search --sync --pid "$pid" --name "$2" | head -n 1)
    sleep 1
    echo "$pid $wid"
}

read -r bare_pid _ < <(start "$bare" '^Bare$')
read -r bare_cpu bare_wake < <(measure "$bare_pid")
read -r app_pid app_wid < <(start "$program" '^Virelda$')
read -r idle_cpu idle_wake < <(measure "$app_pid")

xdotool windowfocus --sync "$app_wid" key alt+i
sleep 1
xdotool key alt+b
sleep 1
read -r play_cpu play_wake < <(measure "$app_pid")

printf '| %-40s | %8s | %18s |\n' "over ${seconds} s" "CPU %" "main wake-ups / s"
printf '| %-40s | %8s | %18s |\n' "bare Qt window, idle" "$bare_cpu" "$bare_wake"
printf '| %-40s | %8s | %18s |\n' "virelda, idle" "$idle_cpu" "$idle_wake"
printf '| %-40s | %8s | %18s |\n' "virelda, one HRTF source playing" "$play_cpu" "$play_wake"
