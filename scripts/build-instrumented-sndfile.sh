#!/usr/bin/env bash
# Builds the libsndfile this machine runs, from its Debian source package (Debian's patches
# applied), as a static library instrumented for fuzzing: AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage, with every codec it reads (FLAC,
# Ogg/Vorbis, Opus, MPEG), over those codec libraries built the same way from their own source
# packages (scripts/build-instrumented-codecs.sh, in FOLDER/codecs). The fuzz target links them
# all in place of the shared libraries, so the fuzzer sees inside the parsers and decoders every
# sound file passes through.
#
# The source comes through apt's own source mechanism, from the archives the machine's apt
# sources already name, in a private apt folder (scripts/lib/debian_source.sh): the system's apt
# configuration and state are left as they are. Built once per folder; a later call with the
# same version and flags returns at once.
# Usage: scripts/build-instrumented-sndfile.sh FOLDER   (the library goes to FOLDER/install)
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 1 ]] || { echo "usage: $0 FOLDER" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath "$1")
ignorelist=$PWD/fuzz/sndfile-ignorelist.txt

# The source of exactly the installed library (scripts/lib/debian_source.sh).
# shellcheck source=lib/debian_source.sh
source scripts/lib/debian_source.sh
binary=libsndfile1
debian_source_of "$binary" "instrumented libsndfile"

# The codec libraries first: libsndfile is built over them.
scripts/build-instrumented-codecs.sh "$out/codecs"
codecs=$out/codecs/install

flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link"
flags+=" -fno-sanitize-recover=all -fsanitize-ignorelist=$ignorelist"
# The stamp names what was built: another version, other flags, a changed ignore list or other
# codec builds rebuild.
stamp_text="$source_name $source_version $(command -v clang) $flags $(sha256sum < "$ignorelist")"
stamp_text+=" codecs: $(sha256sum < "$out/codecs/stamp")"
if [[ -f $out/stamp && $(cat "$out/stamp") == "$stamp_text" && -f $out/install/lib/libsndfile.a ]]; then
    exit 0
fi
rm -rf "$out/build" "$out/install" "$out/stamp"
fetch_debian_source "$binary" "$out" "instrumented libsndfile"
tree=$source_tree
[[ -f $tree/CMakeLists.txt ]] || { echo "instrumented libsndfile: no CMakeLists.txt in $tree" >&2; exit 1; }

# --- the build ---
echo "instrumented libsndfile: building $tree"
# The codecs' prefix is searched first (their pkg-config files, then the prefix itself).
PKG_CONFIG_PATH=$codecs/lib/pkgconfig cmake -S "$tree" -B "$out/build" -G Ninja \
    -DCMAKE_PREFIX_PATH="$codecs" \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_INSTALL_PREFIX="$out/install" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=ON -DINSTALL_MANPAGES=OFF \
    -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON \
    > "$out/configure.log" 2>&1 \
    || { cat "$out/configure.log"; echo "instrumented libsndfile: configure failed" >&2; exit 1; }
# Every codec on, or the fuzzer would quietly miss its parser. A codec is off when its library is
# not installed, which is what a run before the setup meets first.
for codec in HAVE_EXTERNAL_XIPH_LIBS HAVE_MPEG; do
    grep -qE "^#define $codec 1" "$out/build/src/config.h" || {
        echo "instrumented libsndfile: $codec is off (see $out/configure.log); run scripts/setup.sh" \
            "first: it installs the codec libraries the instrumented build needs" >&2
        exit 1
    }
done
# Each codec from its instrumented archive, unless its source could not be had: the system's
# shared library then stands in (FOLDER/codecs/install/uninstrumented names it).
declare -A package_of=([FLAC]=libflac-dev [OGG]=libogg-dev [OPUS]=libopus-dev [MPG123]=libmpg123-dev
    [Vorbis_Vorbis]=libvorbis-dev [Vorbis_Enc]=libvorbis-dev)
for library in "${!package_of[@]}"; do
    # (The name's case differs between releases: MPG123_LIBRARY, mpg123_LIBRARY.)
    found=$(sed -nE "s/^${library}_LIBRARY:FILEPATH=//Ip" "$out/build/CMakeCache.txt" | head -1)
    if [[ $found != "$codecs"/lib/*.a ]] \
        && ! grep -qxF "${package_of[$library]}" "$codecs/uninstrumented"; then
        echo "instrumented libsndfile: $library is $found, not the instrumented archive in" \
            "$codecs/lib" >&2
        exit 1
    fi
done
cmake --build "$out/build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" > "$out/build.log" 2>&1 \
    || { tail -40 "$out/build.log"; echo "instrumented libsndfile: build failed" >&2; exit 1; }
cmake --install "$out/build" > "$out/install.log" 2>&1 \
    || { cat "$out/install.log"; echo "instrumented libsndfile: install failed" >&2; exit 1; }
echo "$stamp_text" > "$out/stamp"
echo "instrumented libsndfile: $source_name $source_version in $out/install"
