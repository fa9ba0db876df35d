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

# shellcheck source=lib/x_session.sh
source scripts/lib/x_session.sh
fail() {
    echo "bench: $*" >&2
    exit 1
}
work=$(mktemp -d)
cleanup() {
    stop_private_x
    rm -rf "$work"
}
trap cleanup EXIT
start_private_x "$work"
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
# No sound server is asked for: the loopback benchmarks need none, and OpenAL Soft 1.24 (Debian 13)
# would try PipeWire first and log its failure to connect on every device it opens.
export XDG_RUNTIME_DIR="$work/runtime"
export ALSOFT_CONF=/dev/null ALSOFT_DRIVERS=null

echo "## Start-up (real X server, interleaved pairs of fresh processes)"
QT_QPA_PLATFORM=xcb "$bench/bench_startup" 601
echo
echo "## CPU over time (real X server, OpenAL Soft's real-time null output)"
bench/process_cpu.sh "$bin/virelda" "$bench/bare_window" "$bench/raw_openal"
echo
echo "## Moving the source: a step of the Angle bar held down (real X server, fresh processes)"
bench/move_cpu.sh "$bin/virelda" "$bench/plain_form" 9
echo
echo "## Initialise (loopback device, fresh processes)"
"$bench/bench_initialise" 20 7
echo
echo "## Initialise's CPU (offscreen, OpenAL Soft's null output, fresh processes)"
"$bench/bench_initialise_cpu" 101
echo
echo "## A SOFA file made into a data set (fresh processes)"
"$bench/bench_sofa" 21
echo
echo "## The window's thread while a SOFA file becomes the HRTF data set (loopback, fresh processes)"
QT_QPA_PLATFORM=offscreen "$bench/bench_hrtf_choice" 11
echo
echo "## Rendering (loopback device)"
"$bench/bench_render"
echo
echo "## Change to output (loopback device)"
QT_QPA_PLATFORM=offscreen "$bench/bench_latency"
echo
echo "## An access key against a click, to the first sound (offscreen, loopback, fresh processes)"
"$bench/bench_keys" 101
echo
echo "## Scene view redraw (offscreen)"
QT_QPA_PLATFORM=offscreen "$bench/bench_view"
