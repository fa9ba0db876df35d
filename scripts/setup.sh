#!/usr/bin/env bash
# Installs the Debian packages that are missing: those building and running the program need
# (what ./scripts/run.sh calls for), and with --tests those every check needs besides (what
# ./scripts/test.sh calls for). It removes nothing, and it leaves the sound and speech servers
# that a user's desktop starts at login as they were. Where the checks' PulseAudio server would
# take a package away (PipeWire's whole set), it goes without it, says so, and the tests that
# need that server skip.
# The same names serve Debian 12 and Debian 13; a release that needs its own is chosen by
# /etc/os-release below.
#   usage: scripts/setup.sh [--tests]
set -euo pipefail

# Building and running the program. A package added here is installed by both commands.
build_packages=(
    # compilers and build tools
    build-essential cmake ninja-build pkg-config
    # the libraries with their headers; libx11-dev because every tree configures the end-to-end
    # tests' X tool
    qt6-base-dev libopenal-dev libsndfile1-dev libmysofa-dev libx11-dev
    # what the program reads at run time: OpenAL Soft's data, the fonts the window lays out with
    libopenal-data fonts-dejavu-core fonts-dejavu-extra
)
# The checks, on top of the above. A package added here is installed by the test command alone.
test_packages=(
    # the format and tidy checks list our files with git
    git
    # the format check and clang-tidy are pinned to one version that both releases ship, so
    # both give the verdict CI gives; sanitizers and fuzzing use the release's own clang
    clang libclang-rt-dev llvm clang-format-19 clang-tidy-19
    # the end-to-end runs: an X server, sound servers (PulseAudio and PipeWire), measuring
    # (pulseaudio-utils' pactl and parecord talk to pipewire-pulse as well)
    xvfb xauth xdotool imagemagick sox python3 pulseaudio pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus-daemon dbus-x11 libglib2.0-bin
    # the accessibility bus and a screen reader on it
    at-spi2-core python3-pyatspi python3-gi gir1.2-atspi-2.0 orca speech-dispatcher
    # HRTF data sets in SOFA files, which the tests write with ncgen
    netcdf-bin
    # fuzzing libsndfile's own parsers: its source and what it builds with
    dpkg-dev autoconf automake libtool libflac-dev libogg-dev libvorbis-dev libopus-dev
    libmpg123-dev libmp3lame-dev
    # fuzzing the SOFA reader: the static libmysofa it links, built or the system's, needs zlib
    zlib1g-dev
    # the package check and the fresh-machine check
    file desktop-file-utils appstream lintian debootstrap
)

# Checks' packages that the set-up goes without where installing them would remove a package:
# pulseaudio conflicts with PipeWire's whole set (pipewire-audio and pipewire-alsa, as Debian's
# GNOME has it). The tests that need the PulseAudio server then skip with the reason; those on
# PipeWire run.
optional_packages=(pulseaudio)

# Installing a sound or speech server enables its user units for every user (links in
# /etc/systemd/user), and two servers enabled at once race for the same socket at the next
# login. The units whose names match these are therefore kept as they were before the install.
server_units=('pulseaudio*' 'pipewire*' 'wireplumber*' 'filter-chain*' 'speech-dispatcher*')
unit_dir=/etc/systemd/user

case "${1:-}" in
"") packages=("${build_packages[@]}") ;;
--tests) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

. /etc/os-release
case "${VERSION_ID:-}" in
12 | 13) ;;
*) echo "setup: Debian 12 and 13 are supported; this is ${PRETTY_NAME:-unknown}, trying anyway" >&2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Under -y apt makes room for a package by removing whatever conflicts with it, unasked. What
# installing the packages given would remove, as " name name ..." (nothing when it removes
# nothing); apt's simulation needs no root.
removals_of() {
    LC_ALL=C apt-get install --simulate --no-install-recommends "$@" |
        awk '$1 == "Remv" { printf " %s", $2 }'
}
# The packages missing less the optional ones, to $kept; the optional ones left out to $left_out.
without_optional() {
    local p
    kept=()
    left_out=()
    for p in "${missing[@]}"; do
        if [[ " ${optional_packages[*]} " == *" $p "* ]]; then
            left_out+=("$p")
        else
            kept+=("$p")
        fi
    done
}
going_without() {
    echo "setup: going without ${left_out[*]}: installing it would remove$1 from this system. The tests that need the PulseAudio server skip; those on PipeWire run."
}
# Only optional packages missing, which this system already went without (their conflict is
# in the package lists it has): nothing to fetch, and no sudo.
without_optional
if [ ${#kept[@]} -eq 0 ] && [ ${#left_out[@]} -gt 0 ]; then
    removals=$(removals_of "${left_out[@]}" 2>/dev/null) || removals=""
    if [ -n "$removals" ]; then
        going_without "$removals"
        exit 0
    fi
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq

# On a desktop with PipeWire's whole set the optional packages are left out; anything else that
# would be removed stops the set-up, which then says why and changes nothing.
removals=$(removals_of "${missing[@]}")
if [ -n "$removals" ] && [ ${#left_out[@]} -gt 0 ]; then
    removals_kept=""
    [ ${#kept[@]} -eq 0 ] || removals_kept=$(removals_of "${kept[@]}")
    if [ -z "$removals_kept" ]; then
        going_without "$removals"
        missing=("${kept[@]}")
        removals=""
        [ ${#missing[@]} -gt 0 ] || exit 0
        echo "Installing: ${missing[*]}"
    fi
fi
if [ -n "$removals" ]; then
    echo "setup: the packages above would remove$removals from this system (they conflict); nothing was installed or removed." >&2
    echo "setup: remove those yourself if you want the packages above here, or work on another system." >&2
    exit 1
fi

# Prints the links in $unit_dir that name one of the servers' units, or point at one (an enable
# link, a mask, an alias), one a line: path, target, and whether the target exists.
is_server_unit() {
    local pattern
    for pattern in "${server_units[@]}"; do
        # shellcheck disable=SC2053 # the patterns are globs
        [[ $1 == $pattern ]] && return 0
    done
    return 1
}
server_unit_links() {
    local path target
    [ -d "$unit_dir" ] || return 0
    find "$unit_dir" -type l | LC_ALL=C sort | while IFS= read -r path; do
        target=$(readlink "$path")
        is_server_unit "${path##*/}" || is_server_unit "${target##*/}" || continue
        if [ -e "$path" ]; then
            printf '%s\t%s\tlive\n' "$path" "$target"
        else
            printf '%s\t%s\tdangling\n' "$path" "$target"
        fi
    done
}
# Puts the links back as $links_before has them. A link the install added or changed goes; so
# does one that was dangling (left by a server removed earlier) and now reaches the unit the
# install brought back, since it started nothing before. A live link the install took away is
# put back. The packages' own records of what they enabled stay, so an upgrade sees the units as
# an administrator left them and does not enable them again.
links_before=""
restore_server_units() {
    local path target state links_after
    links_after=$(server_unit_links)
    while IFS=$'\t' read -r path target state; do
        [ -n "$path" ] || continue
        grep -qxF "$path"$'\t'"$target"$'\t'"$state" <<<"$links_before" && continue
        echo "setup: keeping the desktop's sound and speech servers as they were: removing $path"
        "${sudo[@]}" rm -f -- "$path"
    done <<<"$links_after"
    while IFS=$'\t' read -r path target state; do
        [ "$state" = live ] || continue
        [ -L "$path" ] && [ "$(readlink "$path")" = "$target" ] && continue
        echo "setup: keeping the desktop's sound and speech servers as they were: putting back $path"
        "${sudo[@]}" mkdir -p -- "${path%/*}"
        "${sudo[@]}" ln -sfn -- "$target" "$path"
    done <<<"$links_before"
}

links_before=$(server_unit_links)
# Also when the install fails or is interrupted half-way.
trap 'restore_server_units; exit 130' INT TERM
status=0
# sudo does not pass DEBIAN_FRONTEND on; env sets it on apt's side.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}" || status=$?
restore_server_units
trap - INT TERM
[ "$status" -eq 0 ] || {
    echo "setup: apt-get install failed with status $status" >&2
    exit "$status"
}
