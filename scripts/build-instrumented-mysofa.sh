#!/usr/bin/env bash
# Builds the libmysofa this machine runs, from its Debian source package (Debian's patches
# applied), as a static library instrumented for fuzzing as libsndfile is
# (scripts/build-instrumented-sndfile.sh): AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer's coverage. libmysofa reads HDF5 with a reader of its own (src/hdf), built and
# instrumented here with the rest; only zlib, which it inflates with, stays the system's.
#
# Built once per folder; a later call with the same version and flags returns at once.
# Exits with 3 when the machine's archive does not serve the source (scripts/check-fuzz-sofa.sh
# then says so and fuzzes against the system's own library).
# Usage: scripts/build-instrumented-mysofa.sh FOLDER   (the library goes to FOLDER/install)
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 1 ]] || { echo "usage: $0 FOLDER" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath "$1")

# shellcheck source=lib/debian_source.sh
source scripts/lib/debian_source.sh
binary=libmysofa1
debian_source_of "$binary" "instrumented libmysofa"

flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link"
flags+=" -fno-sanitize-recover=all"
stamp_text="$source_name $source_version $(command -v clang) $flags"
if [[ -f $out/stamp && $(cat "$out/stamp") == "$stamp_text" && -f $out/install/lib/libmysofa.a ]]; then
    exit 0
fi
rm -rf "$out/build" "$out/install" "$out/stamp"
fetch_debian_source "$binary" "$out" "instrumented libmysofa"
tree=$source_tree
[[ -f $tree/CMakeLists.txt && -f $tree/src/hrtf/mysofa.h ]] \
    || { echo "instrumented libmysofa: no libmysofa source in $tree" >&2; exit 1; }

# --- the build: the static library alone (no tests, no tools, no data files installed) ---
echo "instrumented libmysofa: building $tree"
cmake -S "$tree" -B "$out/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang -DCMAKE_C_FLAGS="$flags" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DCODE_COVERAGE=OFF \
    > "$out/configure.log" 2>&1 \
    || { cat "$out/configure.log"; echo "instrumented libmysofa: configure failed" >&2; exit 1; }
# The static library's target is mysofa-static where a shared one is built beside it.
if ! cmake --build "$out/build" --target mysofa-static > "$out/build.log" 2>&1; then
    cmake --build "$out/build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
        > "$out/build.log" 2>&1 \
        || { tail -40 "$out/build.log"; echo "instrumented libmysofa: build failed" >&2; exit 1; }
fi
archive=$(find "$out/build" -name libmysofa.a -type f | head -1)
[[ -n $archive ]] || { echo "instrumented libmysofa: no libmysofa.a in $out/build" >&2; exit 1; }
mkdir -p "$out/install/lib" "$out/install/include"
cp "$archive" "$out/install/lib/libmysofa.a"
cp "$tree/src/hrtf/mysofa.h" "$out/install/include/"
# The export header the build generated, where the public header includes one.
find "$out/build" -name mysofa_export.h -exec cp {} "$out/install/include/" \;
echo "$stamp_text" > "$out/stamp"
echo "instrumented libmysofa: $source_name $source_version in $out/install"
