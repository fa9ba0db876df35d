#!/usr/bin/env bash
# Proves the README on a freshly installed minimal Debian 12 or 13 that starts as a user's desktop
# would, with its sound server (PulseAudio or PipeWire) installed and enabled for every user:
# builds the root with debootstrap from the Debian mirror this machine's apt uses (and through
# its apt proxy, if it has one), installs the desktop's servers, copies fresh clones of this
# repository's HEAD into it and there, as one user:
#   1. ./scripts/run.sh: it installs what building and running need and no sound or speech
#      server, builds, and its window appears (on a private X server of this machine) and closes
#      with Ctrl+Q;
#   2. ./scripts/test.sh passes and changes the installed packages only through its set-up's one
#      install of the checks' packages, which removes and downgrades nothing;
#   3. ./scripts/check-package.sh --install build/ci: the package passes lintian, installs,
#      starts and is removed again;
# then, as the other user, from a clone of its own: 4. ./scripts/run.sh shows its window.
# After every step the desktop starts the same servers at login as before the first: the live
# links in /etc/systemd/user and what systemctl --global is-enabled says of the servers' units
# are as they were.
# The PipeWire desktop has PipeWire's whole set (pipewire-audio), which conflicts with the
# checks' pulseaudio: there the test command's set-up goes without pulseaudio and says so,
# PipeWire's set stays, and the tests that need the PulseAudio server skip (each of them, and no
# other test of a sound server); on the PulseAudio desktop none of them skips.
# With --soak N, step 2 is followed by ./scripts/check-soak.sh --minutes N build/ci as the same
# user: the program held playing on a private server of the desktop's kind for N minutes while
# the outputs change and the server restarts (CI gives one root two minutes of it).
# With --setup-only, step 2 is only the test command's set-up (scripts/setup.sh --tests), and
# steps 3 and 4 are left out: the set-up on a desktop, proved in a few minutes.
# Debian 13 runs every step with no locale set, as a minimal system has it; Debian 12 with
# LANG=C.UTF-8.
# The users are root and "builder", who may use sudo. By default Debian 13 runs 1-3 as builder
# and Debian 12 as root (--as-user, --as-root choose), so CI, which runs both releases, proves
# every step under sudo and as root once and the program's window on both releases as both.
# A package that setup forgets to install fails here even when this machine happens to have it.
# Everything mounted is unmounted and the root removed afterwards, also on failure or interrupt.
#   usage: scripts/check-fresh-machine.sh --release 12|13 [--desktop pulseaudio|pipewire]
#                                         [--as-root|--as-user] [--soak N] [--setup-only]
# Needs: root (or sudo), debootstrap, git, Xvfb, xdotool, the mirror, about 10 GB of disk (about
# 4 GB with --setup-only).
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, if set, are passed on to the builds and
# the test runs in the root.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi

usage() {
    echo "usage: $0 --release 12|13 [--desktop pulseaudio|pipewire] [--as-root|--as-user] [--soak N] [--setup-only]" >&2
    exit 2
}
release=""
desktop=pulseaudio
as_root=""
setup_only=0
soak_minutes=0
while [ $# -gt 0 ]; do
    case "$1" in
    --release | --desktop)
        [ $# -ge 2 ] || usage
        [ "$1" = --release ] && release=$2 || desktop=$2
        shift
        ;;
    --as-root) as_root=1 ;;
    --as-user) as_root=0 ;;
    --soak)
        [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage
        soak_minutes=$2
        shift
        ;;
    --setup-only) setup_only=1 ;;
    *) usage ;;
    esac
    shift
done
case "$release" in
12) codename=bookworm ;;
13) codename=trixie ;;
*) usage ;;
esac
case "$desktop" in
pulseaudio | pipewire) ;;
*) usage ;;
esac
[ -n "$as_root" ] || { [ "$release" = 13 ] && as_root=0 || as_root=1; }

say() { printf 'fresh Debian %s (%s): %s\n' "$release" "$desktop" "$*"; }
fail() {
    say "FAILED: $*" >&2
    exit 1
}
for tool in debootstrap git Xvfb xdotool apt-config findmnt; do
    command -v "$tool" >/dev/null || fail "$tool is missing (run scripts/setup.sh)"
done

# --- The mirror and the proxy this machine's apt uses ---------------------------------------------
# Prints "URI SUITE" for every enabled binary source, one-line and deb822 formats alike.
apt_sources() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed 's/#.*//' "$f" | awk '$1 == "deb" {
            sub(/^[ \t]*deb[ \t]+/, "")
            if ($0 ~ /^\[/) sub(/^\[[^]]*\][ \t]*/, "")
            print $1, $2
        }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '
            function flush(  i, j) {
                if (deb && enabled) for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j]
                deb = 0; enabled = 1; nu = 0; ns = 0
            }
            BEGIN { enabled = 1 }
            /^[ \t]*$/ { flush(); next }
            /^#/ || /^[ \t]/ { next }
            {
                key = tolower($1); sub(/:$/, "", key); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
                if (key == "types") deb = (" " value " " ~ /[ \t]deb[ \t]/)
                else if (key == "enabled") enabled = (tolower(value) != "no")
                else if (key == "uris") nu = split(value, u, /[ \t]+/)
                else if (key == "suites") ns = split(value, s, /[ \t]+/)
            }
            END { flush() }' "$f"
    done
}
# The Debian archive is a source of one of Debian's suites, the security archive one of its
# -security suites; other vendors' sources on the machine are passed over.
. /etc/os-release
debian_suites="${VERSION_CODENAME:-} oldoldstable oldstable stable testing unstable sid bullseye bookworm trixie forky"
mirror=""
security=""
while read -r uri suite; do
    case "$uri" in
    http://* | https://* | file:/*) uri=${uri%/} ;;
    *) continue ;; # debootstrap cannot fetch from mirror+, cdrom: or tor+ sources
    esac
    base=${suite%-security}
    base=${base%/updates}
    case " $debian_suites " in
    *" ${base%-updates} "*) ;;
    *) continue ;;
    esac
    if [ "$base" != "$suite" ]; then
        [ -n "$security" ] || security=$uri
    elif [ "${base%-updates}" = "$base" ]; then
        [ -n "$mirror" ] || mirror=$uri
    fi
done < <(apt_sources)
[ -n "$mirror" ] || fail "no Debian archive among this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d)"
[ -n "$security" ] || fail "no Debian security archive among this machine's apt sources"
http_proxy_conf=""
https_proxy_conf=""
eval "$(apt-config shell http_proxy_conf Acquire::http::Proxy https_proxy_conf Acquire::https::Proxy)"
[ "$http_proxy_conf" = DIRECT ] && http_proxy_conf=""
[ "$https_proxy_conf" = DIRECT ] && https_proxy_conf=""
http_proxy_conf=${http_proxy_conf:-${http_proxy:-}}
https_proxy_conf=${https_proxy_conf:-${https_proxy:-}}

# --- The work folder and its cleanup -------------------------------------------------------------
commit=$(git rev-parse HEAD)
parent=${TMPDIR:-/var/tmp}
free_kb=$(df -Pk "$parent" | awk 'NR == 2 { print $4 }')
need_gb=10
[ "$setup_only" -eq 0 ] || need_gb=4
[ "$free_kb" -ge $((need_gb * 1024 * 1024)) ] ||
    fail "only $((free_kb / 1024)) MB free in $parent; the root and its builds need about $need_gb GB"
work=$(mktemp -d "$parent/virelda-fresh$release-$desktop.XXXXXX")
root=$work/root

# Long steps run in the background and are waited for, so a signal ends the run at once.
child=""
xvfb_pid=""
run() {
    "$@" &
    child=$!
    wait "$child"
}

mounts_below() { findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r "/") == 1'; }
cleanup() {
    local status=$? pid target
    trap - EXIT INT TERM ERR
    # Every step below is tried, whatever the one before it did.
    set +e
    [ -n "$child" ] && kill -KILL "$child" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -KILL "$xvfb_pid" 2>/dev/null
    # Whatever the test run left behind in the root (a sound server, an X server) keeps its
    # mounts busy.
    for pid in /proc/[0-9]*; do
        pid=${pid#/proc/}
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null && sleep 0.2
    done
    # Ours, and any debootstrap left when it was stopped; the deepest first.
    for target in $(mounts_below | sort -r); do
        umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null
    done
    # Never delete through a mount: /dev is this machine's own.
    if [ -n "$(mounts_below)" ]; then
        say "could not unmount, left $work in place:" >&2
        mounts_below >&2
        status=1
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
trap 'say "FAILED: line $LINENO: $BASH_COMMAND" >&2' ERR

# Wall times of the steps, printed at the end.
times=()
step_start=$SECONDS
took() {
    times+=("$(printf '%-58s %4d s' "$1" $((SECONDS - step_start)))")
    say "$1 in $((SECONDS - step_start)) s"
    step_start=$SECONDS
}

# --- The root ------------------------------------------------------------------------------------
start=$SECONDS
# git comes with the test command's packages, as on a machine that got the source otherwise
include=sudo
case "$mirror$security" in *https://*) include=$include,ca-certificates ;; esac
say "debootstrap $codename (minbase) from $mirror${http_proxy_conf:+ through $http_proxy_conf} into $root"
run env ${http_proxy_conf:+http_proxy="$http_proxy_conf"} ${https_proxy_conf:+https_proxy="$https_proxy_conf"} \
    debootstrap --variant=minbase --include="$include" "$codename" "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || {
    tail -n 30 "$work/debootstrap.log" >&2
    fail "debootstrap failed"
}
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $codename main
deb $mirror $codename-updates main
deb $security $codename-security main
EOF
{
    [ -z "$http_proxy_conf" ] || echo "Acquire::http::Proxy \"$http_proxy_conf\";"
    [ -z "$https_proxy_conf" ] || echo "Acquire::https::Proxy \"$https_proxy_conf\";"
} >"$root/etc/apt/apt.conf.d/80proxy"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp /etc/hosts "$root/etc/hosts"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
# Nothing mounted or unmounted in the root may reach this machine's /dev.
mount --make-rslave "$root/dev"

chroot "$root" useradd --create-home --shell /bin/bash builder
echo 'builder ALL=(ALL) NOPASSWD:ALL' >"$root/etc/sudoers.d/builder"
chmod 440 "$root/etc/sudoers.d/builder"
if [ "$as_root" -eq 1 ]; then
    user=root other=builder
else
    user=builder other=root
fi
home_of() { [ "$1" = root ] && echo /root || echo "/home/$1"; }
clone() {
    local home
    home=$(home_of "$1")
    git clone --quiet --no-checkout "$PWD" "$root$home/virelda"
    git -C "$root$home/virelda" checkout --quiet --detach "$commit"
    chroot "$root" chown -R "$1:" "$home/virelda"
}
# A minimal system has no locale set (a container, a service, a fresh debootstrap), and Qt 6.8
# warns of it; Debian 13 runs that way, Debian 12 as a desktop login would, so CI proves both.
locale_env=()
[ "$release" = 13 ] || locale_env=(LANG=C.UTF-8)
# Runs a command in the user's clone, with a login's bare environment.
in_root() {
    local as=$1 home
    home=$(home_of "$as")
    shift
    chroot "$root" runuser -u "$as" -- env -i HOME="$home" USER="$as" "${locale_env[@]}" TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL"} \
        ${CTEST_PARALLEL_LEVEL:+CTEST_PARALLEL_LEVEL="$CTEST_PARALLEL_LEVEL"} \
        "$@"
}
clone "$user"
took "root ready (debootstrap, clone at ${commit:0:12})"

# --- The desktop's sound and speech servers ------------------------------------------------------
# Installed as Debian's packages install them on a desktop, which enables their user units for
# every user; systemd as well, whose systemctl reads the units' state.
apt_in_root() {
    run chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get "$@" >>"$work/desktop.log" 2>&1 || {
        tail -n 30 "$work/desktop.log" >&2
        fail "apt-get $* failed in the root (above)"
    }
}
# The units that start a sound or speech server, or its socket; checked below to be all that
# the servers' packages ship.
server_units=(pulseaudio.service pulseaudio.socket pulseaudio-x11.service
    pipewire.service pipewire.socket pipewire-pulse.service pipewire-pulse.socket
    filter-chain.service wireplumber.service wireplumber@.service
    speech-dispatcher.service speech-dispatcher.socket)
server_packages=(pulseaudio pipewire pipewire-bin pipewire-pulse wireplumber speech-dispatcher)
# Links to units that start no sound or speech server, which the packages may enable.
other_units=(
    # gnupg's key store, enabled on Debian 13 with gnupg, which the checks' packages bring
    keyboxd.socket
)
say "the desktop: $desktop"
apt_in_root update -qq
case "$desktop" in
pulseaudio)
    # PulseAudio as the server; PipeWire too, as a screen-sharing portal brings it, and
    # pipewire-pulse masked for every user, as an administrator who keeps PulseAudio may have it.
    apt_in_root install -y -qq --no-install-recommends systemd pulseaudio pipewire
    chroot "$root" systemctl --global --quiet mask pipewire-pulse.socket pipewire-pulse.service
    ;;
pipewire)
    # Switched from PulseAudio to PipeWire's whole set, as Debian's GNOME has it: pipewire-audio
    # conflicts with pulseaudio and takes it away, and pulseaudio's links stay behind, pointing at
    # nothing; and the speech server that a screen reader uses.
    apt_in_root install -y -qq --no-install-recommends systemd pulseaudio
    apt_in_root install -y -qq --no-install-recommends pipewire-audio speech-dispatcher
    # (Links are resolved inside the root: this machine may have the unit files.)
    left=/etc/systemd/user/sockets.target.wants/pulseaudio.socket
    if [ ! -L "$root$left" ] || chroot "$root" test -e "$left"; then
        fail "pulseaudio's socket link is not left behind, pointing at nothing, as on a switched desktop"
    fi
    ;;
esac

# The state a login starts from: every live link in /etc/systemd/user (a mask links to /dev/null;
# a link to a unit file that is not there starts nothing), then what systemctl says of each
# server unit, "off" where it starts nothing at login. Links of other_units are left out.
unit_state() {
    local unit state line link
    (cd "$root/etc/systemd/user" && find . -type l -printf '%p -> %l\n') | LC_ALL=C sort |
        while IFS= read -r line; do
            link=${line%% -> *}
            chroot "$root" test -e "/etc/systemd/user/$link" || continue
            for unit in "${other_units[@]}"; do
                [ "${link##*/}" != "$unit" ] || continue 2
            done
            echo "$line"
        done
    for unit in "${server_units[@]}"; do
        state=$(chroot "$root" systemctl --global is-enabled "$unit" 2>&1) || true
        case "$state" in
        enabled | enabled-runtime | linked | linked-runtime | alias | masked | masked-runtime | indirect | generated | transient | bad) ;;
        # Started by nothing at login: not enabled, not to be enabled (it starts when another
        # unit or a client pulls it in), or not there; Debian 12 says of the last only that it
        # found no file.
        disabled | static | not-found | "Failed to get unit file state for $unit: No such file or directory") state=off ;;
        *) fail "systemctl --global is-enabled $unit said: $state" ;;
        esac
        echo "is-enabled $unit: $state"
    done
}
# Every user unit that the servers' packages ship must be among server_units.
server_units_complete() {
    local p unit
    for p in "${server_packages[@]}"; do
        chroot "$root" dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || continue
        for unit in $(chroot "$root" dpkg-query -L "$p" | sed -n 's|^/.*/systemd/user/\([^/]*\)$|\1|p'); do
            [[ " ${server_units[*]} " == *" $unit "* ]] ||
                fail "$p ships the user unit $unit, which server_units does not name: add it there, and to scripts/setup.sh's server_units if no pattern there matches it"
        done
    done
}
unit_state >"$work/units-desktop"
say "the desktop's user units:"
sed 's/^/    /' "$work/units-desktop"
# Fails unless a login still starts what it started before the first step.
units_as_before() {
    unit_state >"$work/units-now"
    diff "$work/units-desktop" "$work/units-now" >&2 ||
        fail "$1 changed which sound or speech servers the desktop starts (above: < before, > after)"
}
packages() { chroot "$root" dpkg-query -W -f='${Package} ${Version} ${Status}\n' | LC_ALL=C sort; }
packages >"$work/packages-desktop"
took "the desktop ($desktop)"

# --- ./scripts/run.sh shows the window -----------------------------------------------------------
# The X server runs on this machine, so the root gets nothing but the program's own packages; its
# socket is mounted into the root. run.sh builds first, so the window may take minutes.
# shellcheck source=lib/x_session.sh
source scripts/lib/x_session.sh
xvfb_socket=""
start_xvfb() {
    start_private_x "$work"
    display=$(cat "$work/display")
    xvfb_socket=/tmp/.X11-unix/X$display
    mkdir -p "$root/tmp/.X11-unix" && chmod 1777 "$root/tmp/.X11-unix"
    touch "$root$xvfb_socket"
    mount --bind "$xvfb_socket" "$root$xvfb_socket"
}
stop_xvfb() {
    umount "$root$xvfb_socket"
    rm -f "$root$xvfb_socket"
    stop_private_x
}
run_sh_shows_window() {
    local as=$1 app window="" status runtime
    start_xvfb
    runtime=/tmp/virelda-runtime-$as
    chroot "$root" install -d -m 700 -o "$as" "$runtime"
    in_root "$as" DISPLAY=":$display" XDG_RUNTIME_DIR="$runtime" ALSOFT_DRIVERS=null \
        bash -c 'cd ~/virelda && exec ./scripts/run.sh' >"$work/run-$as.log" 2>&1 &
    child=$!
    app=$child
    # Installing and building come first; the window must follow within 30 minutes.
    for _ in $(seq 1800); do
        window=$(DISPLAY=":$display" xdotool search --onlyvisible --name '^Virelda$' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        kill -0 "$app" 2>/dev/null || break
        sleep 1
    done
    if [ -z "$window" ]; then
        tail -n 40 "$work/run-$as.log" >&2
        fail "./scripts/run.sh as $as showed no window named Virelda (above)"
    fi
    DISPLAY=":$display" timeout 10 xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q ||
        fail "xdotool could not press Ctrl+Q in the window"
    status=0
    timeout 20 tail --pid="$app" -f /dev/null || fail "./scripts/run.sh as $as did not end within 20 s of Ctrl+Q"
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || {
        tail -n 40 "$work/run-$as.log" >&2
        fail "./scripts/run.sh as $as ended with status $status after Ctrl+Q (above)"
    }
    stop_xvfb
}
# Fails unless the packages changed since $1 only by scripts/setup.sh's one apt-get install,
# found in apt's history after its first $2 bytes, which removed and downgraded nothing: it
# installed packages, and upgraded those that the new ones need newer (a fresh root is as old as
# its release's main).
packages_only_added() {
    local new_history runs
    packages >"$work/packages-now"
    new_history=$(tail -c +$(($2 + 1)) "$root/var/log/apt/history.log")
    runs=$(grep -c '^Start-Date:' <<<"$new_history") || true
    [ "$runs" -le 1 ] || fail "$3 ran apt $runs times; only scripts/setup.sh's one install may change the packages"
    [ "$runs" -eq 0 ] || grep -q '^Commandline: apt-get install -y -qq --no-install-recommends ' <<<"$new_history" ||
        fail "$3 changed the packages by another apt command than scripts/setup.sh's install: $(grep '^Commandline:' <<<"$new_history")"
    ! grep -E '^(Remove|Purge|Downgrade):' <<<"$new_history" >&2 ||
        fail "$3 removed or downgraded installed packages (above)"
    # The names that it installed or upgraded: "Install: name:arch (version), ...".
    apt_names() {
        sed -n "s/^\\($1\\): //p" <<<"$new_history" | sed 's/), /)\n/g' | sed 's/[:( ].*//' | LC_ALL=C sort -u
    }
    names() { cut -d ' ' -f 1 "$1" | LC_ALL=C sort -u; }
    # Not as they were (removed, upgraded, unpacked), or added, otherwise than by apt-get.
    LC_ALL=C comm -23 "$1" "$work/packages-now" | cut -d ' ' -f 1 | LC_ALL=C sort -u |
        LC_ALL=C comm -23 - <(apt_names 'Upgrade\|Install' | LC_ALL=C sort -u) | grep . >&2 &&
        fail "$3 changed installed packages otherwise than through scripts/setup.sh (above)"
    LC_ALL=C comm -13 <(names "$1") <(names "$work/packages-now") |
        LC_ALL=C comm -23 - <(apt_names Install) | grep . >&2 &&
        fail "$3 installed packages otherwise than through scripts/setup.sh (above)"
    say "$3 installed $(apt_names Install | wc -l) packages and upgraded $(apt_names Upgrade | wc -l)"
}
history_size() { stat -c %s "$root/var/log/apt/history.log"; }

# Fails unless the set-up, whose output is LOG, went without the PulseAudio server exactly where
# installing it would take PipeWire's whole set away; with "tests", unless the tests that need
# that server skipped there alone: every one of them on the PipeWire desktop, none on the
# PulseAudio one, as CTest's lines in LOG tell for each test in each of its runs.
#   pulseaudio_kit_as_meant LOG [tests]
installed() { chroot "$root" dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
pulseaudio_kit_as_meant() {
    local log=$1 ended needs
    if [ "$desktop" = pipewire ]; then
        installed pipewire-audio && installed pipewire-alsa ||
            fail "PipeWire's whole set is no longer installed"
        ! installed pulseaudio || fail "the test command's set-up installed pulseaudio on the PipeWire desktop"
        grep -q '^setup: going without pulseaudio: installing it would remove .*pipewire-audio' "$log" ||
            fail "the test command's set-up did not say it went without pulseaudio"
    else
        ! grep -q '^setup: going without' "$log" || fail "the test command's set-up went without a package on the PulseAudio desktop"
    fi
    [ "${2:-}" = tests ] || return 0
    # "NAME OUTCOME", one a test run: Passed, ***Skipped, ***Failed, ...
    ended=$(sed -n 's/^ *[0-9]*\/[0-9]* *Test *#[0-9]*: \([^ ]*\) [ .]*\([^ ]*\).*/\1 \2/p' "$log")
    [ -n "$ended" ] || fail "the test command's output shows no test that ended"
    # The tests that need the PulseAudio server: its end-to-end runs, and the reliability test
    # and the screen reader's session that start one of their own.
    needs=$(awk '$1 ~ /_pulseaudio(_|$)/ || $1 == "tst_lost_output" || $1 == "program_accessibility_session"' <<<"$ended")
    [ -n "$needs" ] || fail "the test command ran no test on the PulseAudio server"
    if [ "$desktop" = pipewire ]; then
        awk '$2 != "***Skipped"' <<<"$needs" | grep . >&2 &&
            fail "tests that need the PulseAudio server did not skip on the PipeWire desktop (above)"
        awk '$1 ~ /pipewire/ && $2 != "Passed"' <<<"$ended" | grep . >&2 &&
            fail "tests on PipeWire did not pass on the PipeWire desktop (above)"
    else
        awk '$2 == "***Skipped"' <<<"$needs" | grep . >&2 &&
            fail "tests that need the PulseAudio server skipped on the PulseAudio desktop (above)"
    fi
    say "$(wc -l <<<"$needs") runs of tests that need the PulseAudio server ended as meant on the $desktop desktop"
}

say "./scripts/run.sh as $user on the desktop"
history_before=$(history_size)
run_sh_shows_window "$user"
packages_only_added "$work/packages-desktop" "$history_before" "./scripts/run.sh"
# What building and running need holds no sound or speech server.
for p in "${server_packages[@]}" orca; do
    grep -q "^$p .* installed$" "$work/packages-desktop" && continue
    ! grep -q "^$p .* installed$" "$work/packages-now" || fail "./scripts/run.sh installed $p"
done
units_as_before "./scripts/run.sh"
took "./scripts/run.sh as $user (installs, builds, window)"

# --- The test command's packages -----------------------------------------------------------------
packages >"$work/packages-before"
history_before=$(history_size)
if [ "$setup_only" -eq 1 ]; then
    say "scripts/setup.sh --tests (the test command's set-up) as $user"
    status=0
    run in_root "$user" bash -c 'set -o pipefail; cd ~/virelda && scripts/setup.sh --tests 2>&1 | tee ../setup.log' ||
        status=$?
    [ "$status" -eq 0 ] || fail "scripts/setup.sh --tests as $user failed with status $status (above)"
    packages_only_added "$work/packages-before" "$history_before" "scripts/setup.sh --tests"
    server_units_complete
    units_as_before "scripts/setup.sh --tests"
    pulseaudio_kit_as_meant "$root$(home_of "$user")/setup.log"
    took "scripts/setup.sh --tests as $user"
    say "passed at ${commit:0:12} in $((SECONDS - start)) s:"
    printf '  %s\n' "${times[@]}"
    exit 0
fi

# --- ./scripts/test.sh and the real package installation -----------------------------------------
say "./scripts/test.sh as $user"
status=0
# Its output is kept, beside the clone, to read which tests ran.
run in_root "$user" bash -c 'set -o pipefail; cd ~/virelda && ./scripts/test.sh 2>&1 | tee ../test.log' ||
    status=$?
[ "$status" -eq 0 ] || fail "./scripts/test.sh as $user failed with status $status (above)"
# Its set-up adds the checks' packages; the checks themselves install nothing.
packages_only_added "$work/packages-before" "$history_before" "./scripts/test.sh"
server_units_complete
units_as_before "./scripts/test.sh"
pulseaudio_kit_as_meant "$root$(home_of "$user")/test.log" tests
took "./scripts/test.sh as $user"

if [ "$soak_minutes" -gt 0 ]; then
    soak_server=()
    if [ "$desktop" = pipewire ]; then soak_server=(--pipewire); fi
    say "./scripts/check-soak.sh --minutes $soak_minutes ${soak_server[*]:+${soak_server[*]} }build/ci as $user"
    packages >"$work/packages-soak"
    history_before=$(history_size)
    status=0
    # shellcheck disable=SC2016 # the arguments are the inner shell's
    run in_root "$user" bash -c 'cd ~/virelda && ./scripts/check-soak.sh --minutes "$1" "${@:2}" build/ci' \
        soak "$soak_minutes" "${soak_server[@]}" || status=$?
    [ "$status" -eq 0 ] || fail "./scripts/check-soak.sh as $user failed with status $status (above)"
    packages_only_added "$work/packages-soak" "$history_before" "./scripts/check-soak.sh"
    units_as_before "./scripts/check-soak.sh"
    took "./scripts/check-soak.sh --minutes $soak_minutes as $user"
fi

say "./scripts/check-package.sh --install build/ci as $user"
status=0
run in_root "$user" bash -c 'cd ~/virelda && ./scripts/check-package.sh --install build/ci' || status=$?
[ "$status" -eq 0 ] || fail "./scripts/check-package.sh --install as $user failed with status $status (above)"
units_as_before "./scripts/check-package.sh --install"
took "./scripts/check-package.sh --install build/ci as $user"

# --- The other user ------------------------------------------------------------------------------
clone "$other"
say "./scripts/run.sh as $other, from a clone of its own"
run_sh_shows_window "$other"
units_as_before "./scripts/run.sh as $other"
took "./scripts/run.sh as $other (builds, window)"

say "passed at ${commit:0:12} in $((SECONDS - start)) s:"
printf '  %s\n' "${times[@]}"
