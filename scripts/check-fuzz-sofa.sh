#!/usr/bin/env bash
# Fuzzes the SOFA reader (a SOFA file made into an HRTF data set), with libmysofa and the HDF5
# reader it has of its own instrumented beneath it, from the tests' small SOFA files and the kept
# inputs (fuzz/sofa-regressions); fails if any input crashes it, leaks, hangs, exhausts memory or
# draws any sanitizer report. Where this machine's archive does not serve libmysofa's source,
# it says so and fuzzes over the system's uninstrumented static library instead.
# Usage: scripts/check-fuzz-sofa.sh [--minutes N] [--jobs J] [build folder, default build/fuzz]
#   One minute in one process unless told otherwise (scripts/check-fuzz.sh runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: $0 [--minutes N] [--jobs J] [build folder]"
minutes=1
jobs=1
build=build/fuzz
while [[ $# -gt 0 ]]; do
    case $1 in
    --minutes) minutes=${2:?$usage}; shift 2 ;;
    --jobs) jobs=${2:?$usage}; shift 2 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) build=$1; shift ;;
    esac
done
[[ $minutes =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
seconds=$((minutes * 60))
mkdir -p "$build"

status=0
scripts/build-instrumented-mysofa.sh "$build/libmysofa" || status=$?
case $status in
0) library="libmysofa instrumented (its Debian source)" ;;
3) library="the system's libmysofa, UNINSTRUMENTED: this machine's archive does not serve its source" ;;
*) echo "sofa fuzz check: the instrumented libmysofa could not be built"; exit 1 ;;
esac
# The sound file target's instrumented libsndfile, which the fuzz build needs to configure.
scripts/build-instrumented-sndfile.sh "$build/libsndfile"
cmake --preset fuzz -B "$build" -DVIRELDA_FUZZ_SNDFILE="$(realpath "$build")/libsndfile/install" \
    -DVIRELDA_FUZZ_MYSOFA="$(realpath "$build")/libmysofa/install" \
    > "$build/configure-sofa.log" 2>&1 \
    || { cat "$build/configure-sofa.log"; echo "sofa fuzz check: configure failed"; exit 1; }
cmake --build "$build" --target fuzz_sofa_file
if readelf -d "$build/fuzz/fuzz_sofa_file" | grep -q 'NEEDED.*libmysofa'; then
    echo "sofa fuzz check: the fuzz target loads a shared libmysofa"
    exit 1
fi

work=$build/sofa-fuzz
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
# The small files only: the fuzzer's inputs are as long as its longest seed.
for seed in small small-deflated one-measurement not-hdf5; do
    cp "$build/sofa/$seed.sofa" "$work/corpus/"
done
find fuzz/sofa-regressions -type f ! -name README -exec cp {} "$work/corpus/" \; 2>/dev/null || true

export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
parallel=()
[[ $jobs -gt 1 ]] && parallel=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
status=0
"$build/fuzz/fuzz_sofa_file" -max_total_time=$seconds -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "${parallel[@]}" -artifact_prefix="$work/artifacts/" "$work/corpus" \
    > "$work/fuzz.log" 2>&1 || status=$?

last=$(grep -E '^#[0-9]+:?[[:space:]].*cov: [0-9]+ ft: [0-9]+' "$work/fuzz.log" | tail -1 || true)
runs=$(grep -oE '^#[0-9]+' <<< "$last" | tr -d '#' || true)
edges=$(grep -oE 'cov: [0-9]+' <<< "$last" | grep -oE '[0-9]+' || true)
found=$(find "$work/artifacts" -type f | wc -l)
reports=$(grep -cE 'runtime error:|(ERROR|WARNING): [A-Za-z]*Sanitizer' "$work/fuzz.log" || true)
if [[ $status -ne 0 || $found -ne 0 || $reports -ne 0 ]]; then
    grep -E -B2 -A40 'runtime error:|ERROR|==[0-9]+==|SUMMARY|Test unit written' "$work/fuzz.log" \
        | head -150 || true
    find "$work/artifacts" -type f -printf '  %p\n'
    echo "Replay one with: $build/fuzz/fuzz_sofa_file FILE; keep it in fuzz/sofa-regressions/."
    echo "sofa fuzz check: FAILED (exit $status, $reports sanitizer report(s)," \
        "$found input(s) kept in $work/artifacts; log: $work/fuzz.log; $library)"
    exit 1
fi
echo "sofa fuzz check: no fault in ${runs:-?} inputs over $seconds s in $jobs process(es);" \
    "coverage ${edges:-?} edges ($(ls "$work/corpus" | wc -l) in the corpus); $library"
