#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and its tests need, if any is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev libopenal-dev libopenal-data libsndfile1-dev libx11-dev fonts-dejavu-core fonts-dejavu-extra
    clang libclang-rt-14-dev llvm-14 clang-format clang-tidy
    xvfb xauth xdotool imagemagick sox python3 pulseaudio pulseaudio-utils
    dpkg-dev file desktop-file-utils appstream lintian debootstrap
)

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
