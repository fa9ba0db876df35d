#!/usr/bin/env bash
# Builds the codec libraries libsndfile reads through (Ogg, FLAC, Vorbis, Opus, mpg123) that this
# machine runs, each from its Debian source package (Debian's patches applied, configured as
# Debian configures it), as static libraries instrumented for fuzzing as libsndfile is:
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage. The instrumented
# libsndfile is built over them (scripts/build-instrumented-sndfile.sh calls this), so the fuzzer
# sees inside the decoders and their stream parsers as well.
#
# mpg123 is built with its generic C decoder: its x86-64 assembly (what Debian ships) would be
# out of the sanitizers' and the fuzzer's sight; the frame and tag parsers are the same C either
# way. Where the machine's archive does not serve a codec's source, that codec is left out and
# named in FOLDER/install/uninstrumented: libsndfile then links the system's shared library for
# it, and scripts/check-fuzz.sh says so.
#
# Needs autoconf, automake and libtool (scripts/setup.sh --tests installs them). Built once per
# folder; a later call with the same versions and flags returns at once.
# Usage: scripts/build-instrumented-codecs.sh FOLDER   (the libraries go to FOLDER/install)
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 1 ]] || { echo "usage: $0 FOLDER" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath "$1")
install=$out/install
label="instrumented codecs"

# shellcheck source=lib/debian_source.sh
source scripts/lib/debian_source.sh
# Each by its development package, whose source is the runtime library's and whose name is the
# same on every release (the runtime's is not: libflac12, libmpg123-0t64). FLAC and Vorbis need
# Ogg.
binaries=(libogg-dev libopus-dev libmpg123-dev libflac-dev libvorbis-dev)
versions=
for binary in "${binaries[@]}"; do
    debian_source_of "$binary" "$label"
    versions+=" $source_name $source_version"
done

flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link"
flags+=" -fno-sanitize-recover=all"
ignorelist=$PWD/fuzz/codecs-ignorelist.txt
flags+=" -fsanitize-ignorelist=$ignorelist"
# The stamp names what was built: other versions, other flags or a changed ignore list rebuild.
stamp_text="$versions $(command -v clang) $flags $(sha256sum < "$ignorelist")"
if [[ -f $out/stamp && $(cat "$out/stamp") == "$stamp_text" && -f $install/uninstrumented ]]; then
    exit 0
fi
rm -rf "$install" "$out/stamp"
mkdir -p "$install"
: > "$install/uninstrumented"

# The options Debian's own build passes (debian/rules of each), less what makes programs,
# shared libraries or documentation; mpg123's library is built without audio output or network.
declare -A options=(
    [libogg-dev]=""
    [libopus-dev]="--enable-custom-modes --disable-doc --disable-extra-programs"
    [libmpg123-dev]="--enable-lfs-alias --with-cpu=generic_fpu --with-audio=dummy --enable-modules=no
        --enable-network=no"
    [libflac-dev]="--disable-rpath --disable-xmms-plugin --disable-altivec --enable-sse
        --disable-programs --disable-examples --disable-cpplibs --disable-doxygen-docs
        --disable-oggtest"
    [libvorbis-dev]="--disable-oggtest --disable-docs --disable-examples"
)

# Fetches, configures, builds and installs one codec into $install; its logs stay in its folder.
build_codec() {
    local binary=$1 folder=$out/$1 status=0
    mkdir -p "$folder"
    (fetch_debian_source "$binary" "$folder" "$label") > "$folder/fetch.log" 2>&1 || status=$?
    if [[ $status -eq 3 ]]; then
        grep -v '^E' "$folder/fetch.log" | tail -1 >&2
        echo "$binary" >> "$install/uninstrumented"
        return 0
    fi
    [[ $status -eq 0 ]] || { cat "$folder/fetch.log" >&2; return 1; }
    local tree
    tree=$(find "$folder/source" -mindepth 1 -maxdepth 1 -type d | head -1)
    # Where Debian's patches change a build file (a Makefile.am, configure.ac, a macro), the
    # build files are made anew, as Debian's build does (dh_autoreconf): make would otherwise
    # call the automake version that made the tarball, which the machine may not have. The
    # others build from the files they ship, which need nothing more (mpg123's would need
    # libltdl's macros to be made anew).
    local patch touched=0
    if [[ -f $tree/debian/patches/series ]]; then
        while read -r patch _; do
            [[ -z $patch || $patch == \#* ]] && continue
            grep -qE '^\+\+\+ [^ ]*(Makefile\.am|configure\.ac|\.m4)([[:space:]]|$)' \
                "$tree/debian/patches/$patch" && touched=1
        done < "$tree/debian/patches/series"
    fi
    if [[ $touched -eq 1 ]]; then
        (cd "$tree" && autoreconf -fi) > "$folder/autoreconf.log" 2>&1 \
            || { tail -20 "$folder/autoreconf.log" >&2; echo "$label: $binary: autoreconf failed" >&2; return 1; }
    fi
    [[ -x $tree/configure ]] || { echo "$label: no configure script in $tree" >&2; return 1; }
    rm -rf "$folder/build"
    mkdir -p "$folder/build"
    local ogg=
    [[ $binary == libflac-dev || $binary == libvorbis-dev ]] && [[ -f $install/lib/libogg.a ]] \
        && ogg=--with-ogg=$install
    # shellcheck disable=SC2086 # the options split on purpose
    (cd "$folder/build" && PKG_CONFIG_PATH=$install/lib/pkgconfig "$tree/configure" \
        --prefix="$install" --libdir="$install/lib" --enable-static --disable-shared \
        --disable-dependency-tracking ${options[$binary]} $ogg CC=clang CFLAGS="$flags") \
        > "$folder/configure.log" 2>&1 \
        || { tail -30 "$folder/configure.log" >&2; echo "$label: $binary: configure failed" >&2; return 1; }
    make -C "$folder/build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" > "$folder/build.log" 2>&1 \
        || { tail -40 "$folder/build.log" >&2; echo "$label: $binary: build failed" >&2; return 1; }
    make -C "$folder/build" install > "$folder/install.log" 2>&1 \
        || { tail -30 "$folder/install.log" >&2; echo "$label: $binary: install failed" >&2; return 1; }
    echo "$label: $binary's source built ($(grep -m1 -oE 'the source of [^ ]+ [^ ]+' "$folder/fetch.log" \
        | cut -d' ' -f4-))"
}

echo "$label: fetching and building${versions}"
# Ogg, Opus and mpg123 side by side, then the two that need Ogg.
failed=0
pids=()
for binary in libogg-dev libopus-dev libmpg123-dev; do
    build_codec "$binary" &
    pids+=("$!")
done
wait "${pids[0]}" || failed=1
if [[ $failed -eq 0 ]]; then
    pids2=()
    for binary in libflac-dev libvorbis-dev; do
        build_codec "$binary" &
        pids2+=("$!")
    done
    for pid in "${pids2[@]}"; do wait "$pid" || failed=1; done
fi
for pid in "${pids[@]:1}"; do wait "$pid" || failed=1; done
[[ $failed -eq 0 ]] || { echo "$label: a codec could not be built (logs in $out/*/)" >&2; exit 1; }
# libtool's archives would name the build's paths to later links; the static archives suffice.
find "$install/lib" -name '*.la' -delete
echo "$stamp_text" > "$out/stamp"
if [[ -s $install/uninstrumented ]]; then
    echo "$label: left out, the system's shared library stands in: $(paste -sd ' ' "$install/uninstrumented")"
fi
echo "$label:$versions in $install"
