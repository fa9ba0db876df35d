#!/usr/bin/env bash
# Installs what is missing, builds the optimised tree with the benchmarks and runs them all,
# printing each figure beside its reference from the same run and its goal, "met" or "missed".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset bench > /dev/null
cmake --build --preset bench
bin=build/bench/bin
bench=build/bench/bench

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
# No sound server is asked for: the loopback benchmarks need none, and OpenAL Soft 1.24 (Debian 13)
# would try PipeWire first and log its failure to connect on every device it opens.
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work/runtime"
export ALSOFT_CONF=/dev/null ALSOFT_DRIVERS=null

echo "## Start-up (real X server)"
QT_QPA_PLATFORM=xcb "$bench/bench_startup" 30
echo
echo "## CPU over time (real X server, OpenAL Soft's real-time null output)"
bench/process_cpu.sh "$bin/virelda" "$bench/bare_window" "$bench/raw_openal"
echo
echo "## Initialise (loopback device, fresh processes)"
"$bench/bench_initialise" 20 7
echo
echo "## Rendering (loopback device)"
"$bench/bench_render"
echo
echo "## Change to output (loopback device)"
QT_QPA_PLATFORM=offscreen "$bench/bench_latency"
echo
echo "## Scene view redraw (offscreen)"
QT_QPA_PLATFORM=offscreen "$bench/bench_view"
