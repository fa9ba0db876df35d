#!/usr/bin/env bash
# Fuzzes the sound file reader for a minute, starting from fresh seed files and the kept
# regression inputs; fails if any input crashes it, leaks, hangs or exhausts memory.
# Usage: scripts/check-fuzz.sh [build folder, default build/fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
mkdir -p "$build"
seconds=60

cmake --preset fuzz -B "$build" > "$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; echo "fuzz check: configure failed"; exit 1; }
cmake --build "$build" --target fuzz_sound_file make_corpus

# The fuzzer grows the corpus it is given: it works on a copy, so every run starts the same.
rm -rf "$build/corpus-seed" "$build/corpus" "$build/artifacts"
"$build/fuzz/make_corpus" "$build/corpus-seed"
cp fuzz/regressions/* "$build/corpus-seed/"
cp -r "$build/corpus-seed" "$build/corpus"
mkdir -p "$build/artifacts"

export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
status=0
"$build/fuzz/fuzz_sound_file" -max_total_time=$seconds -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus" \
    > "$build/fuzz.log" 2>&1 || status=$?
runs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$build/fuzz.log" | grep -oE '[0-9]+$' || true)
found=$(find "$build/artifacts" -type f | wc -l)
if [[ $status -ne 0 || $found -ne 0 ]]; then
    grep -E -A40 'ERROR|==[0-9]+==|SUMMARY|Test unit written' "$build/fuzz.log" | head -120 || true
    find "$build/artifacts" -type f -printf '  %p\n'
    echo "Replay one with: $build/fuzz/fuzz_sound_file FILE; keep it in fuzz/regressions/."
    echo "fuzz check: FAILED (exit $status, $found input(s) kept in $build/artifacts)"
    exit 1
fi
echo "fuzz check: no fault in ${runs:-?} inputs over $seconds s ($(ls "$build/corpus" | wc -l) in the corpus)"
