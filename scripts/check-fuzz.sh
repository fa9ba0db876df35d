#!/usr/bin/env bash
# Fuzzes the sound file reader, with libsndfile's own parsers and the codec libraries it reads
# through (FLAC, Ogg, Vorbis, Opus, mpg123) instrumented beneath it, starting from fresh seed
# files and the kept regression inputs; fails if any input crashes it, leaks, hangs, exhausts
# memory or draws any sanitizer report, whether or not the report stopped it.
# Usage: scripts/check-fuzz.sh [--minutes N] [--sofa-minutes N] [--jobs J] [build folder]
#   (build folder: build/fuzz unless told)
#   One minute in one process unless told otherwise. With --jobs above 1 the run goes on past a
#   fault, so a long hunt keeps every input that trips one. The SOFA reader has a run of its own
#   after it (scripts/check-fuzz-sofa.sh), --sofa-minutes long (one unless told).
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: $0 [--minutes N] [--sofa-minutes N] [--jobs J] [build folder]"
minutes=1
sofa_minutes=1
jobs=1
build=build/fuzz
while [[ $# -gt 0 ]]; do
    case $1 in
    --minutes) minutes=${2:?$usage}; shift 2 ;;
    --jobs) jobs=${2:?$usage}; shift 2 ;;
    --sofa-minutes) sofa_minutes=${2:?$usage}; shift 2 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) build=$1; shift ;;
    esac
done
[[ $minutes =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
seconds=$((minutes * 60))
mkdir -p "$build"

scripts/build-instrumented-sndfile.sh "$build/libsndfile"
cmake --preset fuzz -B "$build" -DVIRELDA_FUZZ_SNDFILE="$(realpath "$build")/libsndfile/install" \
    > "$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; echo "fuzz check: configure failed"; exit 1; }
cmake --build "$build" --target fuzz_sound_file make_corpus
# Only the instrumented libraries may be inside: a shared libsndfile or codec library, loaded
# directly or by another library, would hide its parsers again. A codec whose source the archive
# did not serve is the exception, and is named.
codecs=$build/libsndfile/codecs/install
uninstrumented=$(paste -sd ' ' "$codecs/uninstrumented")
loaded=$(ldd "$build/fuzz/fuzz_sound_file" | awk '{ print $1 }')
declare -A package_of=([libsndfile]=libsndfile1 [libFLAC]=libflac-dev [libogg]=libogg-dev
    [libvorbis]=libvorbis-dev [libvorbisenc]=libvorbis-dev [libvorbisfile]=libvorbis-dev
    [libopus]=libopus-dev [libmpg123]=libmpg123-dev)
for library in "${!package_of[@]}"; do
    if grep -qE "^$library\.so" <<< "$loaded" && ! grep -qw "${package_of[$library]}" <<< "$uninstrumented"; then
        echo "fuzz check: the fuzz target loads a shared $library"
        exit 1
    fi
done
[[ -z $uninstrumented ]] || echo "fuzz check: uninstrumented, the archive does not serve their" \
    "source: $uninstrumented"

# The fuzzer grows the corpus it is given: it works on a copy, so every run starts the same.
rm -rf "$build/corpus-seed" "$build/corpus" "$build/artifacts"
"$build/fuzz/make_corpus" "$build/corpus-seed"
cp fuzz/regressions/* "$build/corpus-seed/"
cp -r "$build/corpus-seed" "$build/corpus"
mkdir -p "$build/artifacts"

# The tests' leak suppressions, and the names the same leaks have in a static link.
cat tests/lsan.supp fuzz/lsan.supp > "$build/lsan.supp"
export LSAN_OPTIONS=suppressions=$(realpath "$build")/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
parallel=()
[[ $jobs -gt 1 ]] && parallel=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
status=0
"$build/fuzz/fuzz_sound_file" -max_total_time=$seconds -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "${parallel[@]}" -artifact_prefix="$build/artifacts/" "$build/corpus" \
    > "$build/fuzz.log" 2>&1 || status=$?

# Coverage as libFuzzer last reported it: inputs run, edges (cov) and features (ft).
last=$(grep -E '^#[0-9]+:?[[:space:]].*cov: [0-9]+ ft: [0-9]+' "$build/fuzz.log" | tail -1 || true)
runs=$(grep -oE '^#[0-9]+' <<< "$last" | tr -d '#' || true)
edges=$(grep -oE 'cov: [0-9]+' <<< "$last" | grep -oE '[0-9]+' || true)
features=$(grep -oE 'ft: [0-9]+' <<< "$last" | grep -oE '[0-9]+' || true)
found=$(find "$build/artifacts" -type f | wc -l)
# A report that did not stop the process still counts.
reports=$(grep -cE 'runtime error:|(ERROR|WARNING): [A-Za-z]*Sanitizer' "$build/fuzz.log" || true)
if [[ $status -ne 0 || $found -ne 0 || $reports -ne 0 ]]; then
    grep -E -B2 -A40 'runtime error:|ERROR|==[0-9]+==|SUMMARY|Test unit written' "$build/fuzz.log" \
        | head -150 || true
    find "$build/artifacts" -type f -printf '  %p\n'
    echo "Replay one with: $build/fuzz/fuzz_sound_file FILE; keep it in fuzz/regressions/."
    echo "fuzz check: FAILED (exit $status, $reports sanitizer report(s)," \
        "$found input(s) kept in $build/artifacts; log: $build/fuzz.log)"
    exit 1
fi
echo "fuzz check: no fault in ${runs:-?} inputs over $seconds s in $jobs process(es);" \
    "coverage ${edges:-?} edges, ${features:-?} features ($(ls "$build/corpus" | wc -l) in the corpus)"

# The SOFA reader, in a run of its own.
scripts/check-fuzz-sofa.sh --minutes "$sofa_minutes" --jobs "$jobs" "$build"
