#!/usr/bin/env bash
# Fuzzes the SOFA reader (a SOFA file made into an HRTF data set), with libmysofa and the HDF5
# reader it has of its own beneath it, from the tests' small SOFA files and the kept inputs
# (fuzz/sofa-regressions); where this machine's archive does not serve libmysofa's source, it
# says so and fuzzes over the system's uninstrumented static library instead.
#
# The run goes on past a fault, and each input kept is replayed alone to find where it fails:
# any crash, leak, hang, memory exhaustion or sanitizer report in our code fails the check. One
# whose report begins inside libmysofa (its own functions, by the archive's symbols) is the
# library's: the program reads SOFA files in a process of its own (virelda-sofa-reader), which
# such a fault ends without harm to it, so it is counted and kept but fails the check only with
# --strict. libmysofa 1.3.1 (Debian 12) shows such faults within seconds. A hang is replayed
# until its stack shows where its time goes; one that does not repeat alone (the machine was
# busy) is named and fails the check only with --strict.
# Usage: scripts/check-fuzz-sofa.sh [--minutes N] [--jobs J] [--strict] [build folder]
#   (build folder: build/fuzz unless told). One minute in one process unless told otherwise
#   (scripts/check-fuzz.sh runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: $0 [--minutes N] [--jobs J] [--strict] [build folder]"
minutes=1
jobs=1
strict=0
build=build/fuzz
while [[ $# -gt 0 ]]; do
    case $1 in
    --minutes) minutes=${2:?$usage}; shift 2 ;;
    --jobs) jobs=${2:?$usage}; shift 2 ;;
    --strict) strict=1; shift ;;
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
0) library="libmysofa instrumented (its Debian source)"
   archive=$build/libmysofa/install/lib/libmysofa.a
   # A frame in the library's own source is the library's even without a symbol of its own (a
   # static function inlined into its caller).
   library_source=$(realpath "$build")/libmysofa/source/ ;;
3) library_source=
   library="the system's libmysofa, UNINSTRUMENTED: this machine's archive does not serve its source"
   archive=$(pkg-config --variable=libdir libmysofa)/libmysofa.a ;;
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
# The kept inputs of our faults; libmysofa's own (libmysofa/) hang or leak and are left out.
find fuzz/sofa-regressions -maxdepth 1 -type f -name "*.sofa" -exec cp {} "$work/corpus/" \;

export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
"$build/fuzz/fuzz_sofa_file" -max_total_time=$seconds -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" > "$work/fuzz.log" 2>&1 || status=$?

# The library's own functions, and the first frame of a report outside the runtimes beneath.
nm --defined-only "$archive" 2>/dev/null | awk 'NF == 3 && ($2 == "T" || $2 == "t") { print $3 }' \
    | sort -u > "$work/library-functions"
[[ -s $work/library-functions ]] || { echo "sofa fuzz check: no symbols in $archive"; exit 1; }
# The frame's line: "#N 0xADDRESS in FUNCTION LOCATION".
first_frame_line() {
    grep -E '^ +#[0-9]+ 0x[0-9a-f]+ in ' "$1" \
        | grep -vE ' (math|sysdeps|libio|stdlib|string|malloc|csu|nptl)/|/lib/x86_64-linux-gnu/' \
        | grep -vE '^ +#[0-9]+ 0x[0-9a-f]+ in ((__|_IO_|fuzzer::|operator)[^ ]*|(m|c|re)alloc|free|mem(cpy|move|set)|strlen|(do_)?(f?seek|ftell|fread|lseek|read)(64)?|_start|main)( |$)' \
        | head -1 || true
}
first_frame() { first_frame_line "$1" | sed -E 's/^ +#[0-9]+ 0x[0-9a-f]+ in ([^ (]+).*/\1/'; }
# True when FRAME, the first frame of report REPLAY, is the library's: one of its functions, or
# in its source.
#   library_frame FRAME REPLAY
library_frame() {
    [[ -n $1 && $1 != LLVMFuzzerTestOneInput ]] || return 1
    grep -qxF "$1" "$work/library-functions" && return 0
    [[ -n $library_source ]] && first_frame_line "$2" | grep -qF " $library_source"
}
ours=()
theirs=()
stalled=()
mkdir -p "$work/libmysofa-faults"
for input in "$work"/artifacts/*; do
    [[ -f $input ]] || continue
    replay=$input.log
    kind=$(basename "$input" | cut -d- -f1)
    if [[ $kind == timeout || $kind == slow ]]; then
        # A hang's own report may have no stack: stopped from outside, the sanitizer prints one.
        # A slow unit (past the fuzzer's 10 s report of slow inputs, within its limit) is replayed
        # the same way, so the stack says whose the time is.
        # The fuzzer's limit is in wall-clock time, so on a busy machine an input that is only
        # slow (libmysofa 1.3.1 spends 8 to 12 s in gcolRead on some) can pass it and then end on
        # its own within the replay's; it is then stopped again halfway through its own run
        # time, so the stack shows where that time goes, as a hang's does. One that ends alone
        # within 2 s, a fifth of the fuzzer's limit, is no slow input: the machine stalled it.
        limit=15
        while :; do
            begin=$(date +%s%N)
            stopped=0
            ASAN_OPTIONS=handle_abort=1 timeout -s ABRT "$limit" "$build/fuzz/fuzz_sofa_file" \
                -timeout=0 "$input" > "$replay" 2>&1 || [[ $? -ne 124 ]] || stopped=1
            took=$(($(date +%s%N) - begin))
            [[ $stopped -eq 0 && -z $(first_frame "$replay") ]] || break
            if [[ $took -lt 2000000000 ]]; then
                stalled+=("timeout that did not repeat, ending alone in $((took / 1000000)) ms: $input")
                continue 2
            fi
            limit=$(awk -v ns="$took" 'BEGIN { printf "%.2f", ns / 2e9 }')
        done
    else
        timeout 300 "$build/fuzz/fuzz_sofa_file" -timeout=10 -rss_limit_mb=2048 "$input" \
            > "$replay" 2>&1 || true
    fi
    frame=$(first_frame "$replay")
    if library_frame "$frame" "$replay"; then
        theirs+=("$kind in $frame")
        mv "$input" "$work/libmysofa-faults/"
    else
        ours+=("$kind in ${frame:-?}: $input (replayed: $replay)")
    fi
done

last=$(grep -E '^#[0-9]+:?[[:space:]].*cov: [0-9]+ ft: [0-9]+' "$work/fuzz.log" | tail -1 || true)
runs=$(grep -oE '^#[0-9]+' <<< "$last" | tr -d '#' || true)
edges=$(grep -oE 'cov: [0-9]+' <<< "$last" | grep -oE '[0-9]+' || true)
summary="${runs:-?} inputs over $seconds s in $jobs process(es), coverage ${edges:-?} edges; $library"
if [[ ${#theirs[@]} -gt 0 ]]; then
    echo "sofa fuzz check: ${#theirs[@]} fault(s) of libmysofa's own, which its reader's process contains:"
    printf '%s\n' "${theirs[@]}" | sort | uniq -c | sed 's/^/  /'
    echo "  inputs in $work/libmysofa-faults; keep a new kind in fuzz/sofa-regressions/libmysofa/"
fi
if [[ ${#stalled[@]} -gt 0 ]]; then
    echo "sofa fuzz check: ${#stalled[@]} input(s) timed out only while the machine was busy:"
    printf '  %s\n' "${stalled[@]}"
fi
if [[ ${#ours[@]} -gt 0 || ( $strict -eq 1 && $((${#theirs[@]} + ${#stalled[@]})) -gt 0 ) ]]; then
    [[ ${#ours[@]} -eq 0 ]] || printf '  %s\n' "${ours[@]}"
    echo "Replay one with: $build/fuzz/fuzz_sofa_file FILE; keep it in fuzz/sofa-regressions/."
    echo "sofa fuzz check: FAILED (exit $status, ${#ours[@]} fault(s) of ours; $summary)"
    exit 1
fi
echo "sofa fuzz check: no fault of ours in $summary"
