#!/usr/bin/env bash
# Builds the libsndfile this machine runs, from its Debian source package (Debian's patches
# applied), as a static library instrumented for fuzzing: AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage, with every codec it reads (FLAC,
# Ogg/Vorbis, Opus, MPEG). The fuzz target links it in place of the shared library, so the fuzzer
# sees inside the parsers every sound file passes through.
#
# The source comes through apt's own source mechanism, from the archives the machine's apt
# sources already name, in a private apt folder: the system's apt configuration and state are
# left as they are. Built once per folder; a later call with the same version and flags returns
# at once.
# Usage: scripts/build-instrumented-sndfile.sh FOLDER   (the library goes to FOLDER/install)
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 1 ]] || { echo "usage: $0 FOLDER" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath "$1")
ignorelist=$PWD/fuzz/sndfile-ignorelist.txt

# The source of exactly the installed library, named by source package and version (a binary
# rebuild such as +b1 has no source of its own).
binary=libsndfile1
source_name=$(dpkg-query -W -f='${source:Package}' "$binary" 2>/dev/null) \
    || { echo "instrumented libsndfile: $binary is not installed (scripts/setup.sh)" >&2; exit 1; }
source_version=$(dpkg-query -W -f='${source:Version}' "$binary")

flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link"
flags+=" -fno-sanitize-recover=all -fsanitize-ignorelist=$ignorelist"
# The stamp names what was built: another version, other flags or a changed ignore list rebuild.
stamp_text="$source_name $source_version $(command -v clang) $flags $(sha256sum < "$ignorelist")"
if [[ -f $out/stamp && $(cat "$out/stamp") == "$stamp_text" && -f $out/install/lib/libsndfile.a ]]; then
    exit 0
fi
rm -rf "$out/apt" "$out/source" "$out/build" "$out/install" "$out/stamp"

# --- the source, through a private apt folder ---
apt=$out/apt
mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/cache/archives/partial"
# deb-src entries made from the machine's own deb entries: the same archives, suites, components
# and keys, in both the one-line and the deb822 format.
system_list= system_parts= system_main=
eval "$(apt-config shell system_list Dir::Etc::sourcelist/f system_parts Dir::Etc::sourceparts/d \
    system_main Dir::Etc::main/f)"
for list in "$system_list" "$system_parts"*.list; do
    if [[ -f $list ]]; then sed -nE 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$list"; fi
done > "$apt/sources.list"
n=0
while IFS= read -r sources; do
    # In each stanza a Types field naming deb becomes deb-src; stanzas without deb, or disabled,
    # are dropped.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         {
             keep = 0; off = 0; out = ""
             n = split($0, lines, "\n")
             for (i = 1; i <= n; i++) {
                 line = lines[i]
                 if (tolower(line) ~ /^types:/) {
                     if (line ~ /[[:space:]]deb([[:space:]]|$)/) { keep = 1; line = "Types: deb-src" }
                 }
                 if (tolower(line) ~ /^enabled:[[:space:]]*no/) off = 1
                 out = out line "\n"
             }
             if (keep && !off) printf "%s\n", out
         }' "$sources" > "$apt/sources.list.d/$((n += 1)).sources"
done < <(find "$system_parts" -maxdepth 1 -name '*.sources' -type f 2>/dev/null)
if ! grep -qE '^(deb-src|Types: deb-src)' "$apt/sources.list" "$apt/sources.list.d"/* 2>/dev/null; then
    echo "instrumented libsndfile: no deb entry in $system_list or $system_parts" >&2
    exit 1
fi
# Read first: the private folders; the last file read clears the system's hooks that run after
# an update (they refresh the system's own caches, which this update has not touched).
cat > "$apt/first.conf" <<EOF
Dir::Etc::main "$apt/last.conf";
EOF
{
    if [[ -f $system_main ]]; then echo "#include \"$system_main\";"; fi
    cat <<EOF
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
Dir::Etc::sourcelist "$apt/sources.list";
Dir::Etc::sourceparts "$apt/sources.list.d";
Dir::State "$apt/state";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$apt/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "$(id -un)";
Debug::NoLocking "true";
EOF
} > "$apt/last.conf"
export APT_CONFIG=$apt/first.conf
echo "instrumented libsndfile: fetching the source of $source_name $source_version"
apt-get -q update > "$out/apt-update.log" 2>&1 \
    || { cat "$out/apt-update.log"; echo "instrumented libsndfile: apt-get update failed" >&2; exit 1; }
mkdir -p "$out/source"
if ! (cd "$out/source" && apt-get -q source "$source_name=$source_version") > "$out/apt-source.log" 2>&1; then
    # A mirror may lack the .dsc while holding the two tarballs, which apt has already checked
    # against the hashes in the archive's signed index: unpack those and apply Debian's patches
    # as dpkg-source would.
    orig=$(find "$out/source" -maxdepth 1 -name "${source_name}_*.orig.tar.*" | head -1)
    debian=$(find "$out/source" -maxdepth 1 -name "${source_name}_*.debian.tar.*" | head -1)
    dsc=$(find "$out/source" -maxdepth 1 -name "${source_name}_*.dsc" | head -1)
    if [[ -n $dsc || -z $orig || -z $debian ]]; then
        cat "$out/apt-source.log"
        echo "instrumented libsndfile: apt-get source failed" >&2
        exit 1
    fi
    echo "instrumented libsndfile: the archive has no .dsc; unpacking the checked tarballs"
    upstream=${source_version#*:}
    tree=$out/source/$source_name-${upstream%-*}
    mkdir -p "$tree"
    tar -xf "$orig" -C "$tree" --strip-components=1
    tar -xf "$debian" -C "$tree"
    if [[ -f $tree/debian/patches/series ]]; then
        while read -r patch _; do
            [[ -z $patch || $patch == \#* ]] && continue
            patch -d "$tree" -p1 -s -f < "$tree/debian/patches/$patch" \
                || { echo "instrumented libsndfile: $patch does not apply" >&2; exit 1; }
        done < "$tree/debian/patches/series"
    fi
fi
unset APT_CONFIG
tree=$(find "$out/source" -mindepth 1 -maxdepth 1 -type d | head -1)
[[ -n $tree && -f $tree/CMakeLists.txt ]] \
    || { echo "instrumented libsndfile: no unpacked source in $out/source" >&2; exit 1; }

# --- the build ---
echo "instrumented libsndfile: building $tree"
cmake -S "$tree" -B "$out/build" -G Ninja \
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
cmake --build "$out/build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" > "$out/build.log" 2>&1 \
    || { tail -40 "$out/build.log"; echo "instrumented libsndfile: build failed" >&2; exit 1; }
cmake --install "$out/build" > "$out/install.log" 2>&1 \
    || { cat "$out/install.log"; echo "instrumented libsndfile: install failed" >&2; exit 1; }
echo "$stamp_text" > "$out/stamp"
echo "instrumented libsndfile: $source_name $source_version in $out/install"
