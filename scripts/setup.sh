#!/usr/bin/env bash
# Installs the Debian packages the build, the program and every check need, if any is missing.
# The same names serve Debian 12 and Debian 13; a release that needs its own is chosen by
# /etc/os-release below.
set -euo pipefail

packages=(
    # build and program
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev libopenal-dev libopenal-data libsndfile1-dev libx11-dev fonts-dejavu-core fonts-dejavu-extra
    # the format check and clang-tidy are pinned to one version that both releases ship, so
    # both give the verdict CI gives; sanitizers and fuzzing use the release's own clang
    clang libclang-rt-dev llvm clang-format-19 clang-tidy-19
    # the end-to-end runs: an X server, sound servers (PulseAudio and PipeWire), measuring
    xvfb xauth xdotool imagemagick sox python3 pulseaudio pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus-daemon dbus-x11 libglib2.0-bin
    # the accessibility bus and a screen reader on it
    at-spi2-core python3-pyatspi python3-gi gir1.2-atspi-2.0 orca speech-dispatcher
    # fuzzing libsndfile's own parsers: its source and what it builds with
    dpkg-dev autoconf automake libtool libflac-dev libogg-dev libvorbis-dev libopus-dev
    libmpg123-dev libmp3lame-dev
    # SOFA files made into HRTF data sets, and the tests' own SOFA files written with ncgen
    libmysofa-dev netcdf-bin
    # the package check and the fresh-machine check
    file desktop-file-utils appstream lintian debootstrap
)

. /etc/os-release
case "${VERSION_ID:-}" in
12 | 13) ;;
*) echo "setup: Debian 12 and 13 are supported; this is ${PRETTY_NAME:-unknown}, trying anyway" >&2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
