#!/usr/bin/env bash
# Proves the README on a freshly installed minimal Debian 12 or 13: builds the root with
# debootstrap from the Debian mirror this machine's apt uses (and through its apt proxy, if it has
# one), copies fresh clones of this repository's HEAD into it and there, as one user:
#   1. ./scripts/run.sh on the bare root: it installs everything, builds, and its window appears
#      (on a private X server of this machine) and closes with Ctrl+Q;
#   2. ./scripts/test.sh passes and leaves the installed packages as they were;
#   3. ./scripts/check-package.sh --install build/ci: the package passes lintian, installs,
#      starts and is removed again;
# then, as the other user, from a clone of its own: 4. ./scripts/run.sh shows its window.
# Debian 13 runs every step with no locale set, as a minimal system has it; Debian 12 with
# LANG=C.UTF-8.
# The users are root and "builder", who may use sudo. By default Debian 13 runs 1-3 as builder
# and Debian 12 as root (--as-user, --as-root choose), so CI, which runs both releases, proves
# every step under sudo and as root once and the program's window on both releases as both.
# A package that setup forgets to install fails here even when this machine happens to have it.
# Everything mounted is unmounted and the root removed afterwards, also on failure or interrupt.
#   usage: scripts/check-fresh-machine.sh --release 12|13 [--as-root|--as-user]
# Needs: root (or sudo), debootstrap, git, Xvfb, xdotool, the mirror, about 10 GB of disk.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, if set, are passed on to the builds and
# the test runs in the root.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi

usage() {
    echo "usage: $0 --release 12|13 [--as-root|--as-user]" >&2
    exit 2
}
release=""
as_root=""
while [ $# -gt 0 ]; do
    case "$1" in
    --release)
        [ $# -ge 2 ] || usage
        release=$2
        shift
        ;;
    --as-root) as_root=1 ;;
    --as-user) as_root=0 ;;
    *) usage ;;
    esac
    shift
done
case "$release" in
12) codename=bookworm ;;
13) codename=trixie ;;
*) usage ;;
esac
[ -n "$as_root" ] || { [ "$release" = 13 ] && as_root=0 || as_root=1; }

say() { printf 'fresh Debian %s: %s\n' "$release" "$*"; }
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
[ "$free_kb" -ge $((10 * 1024 * 1024)) ] ||
    fail "only $((free_kb / 1024)) MB free in $parent; the root and its builds need about 10 GB"
work=$(mktemp -d "$parent/virelda-fresh$release.XXXXXX")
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
include=git,sudo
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
say "./scripts/run.sh as $user on the bare root"
run_sh_shows_window "$user"
took "./scripts/run.sh as $user (installs, builds, window)"

# --- ./scripts/test.sh and the real package installation -----------------------------------------
say "./scripts/test.sh as $user"
packages() { chroot "$root" dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort; }
packages >"$work/packages-before"
status=0
run in_root "$user" bash -c 'cd ~/virelda && ./scripts/test.sh' || status=$?
[ "$status" -eq 0 ] || fail "./scripts/test.sh as $user failed with status $status (above)"
# Once run.sh has installed the packages, the test command must leave them as they are.
packages | diff "$work/packages-before" - >&2 ||
    fail "./scripts/test.sh changed the installed packages (above)"
took "./scripts/test.sh as $user"

say "./scripts/check-package.sh --install build/ci as $user"
status=0
run in_root "$user" bash -c 'cd ~/virelda && ./scripts/check-package.sh --install build/ci' || status=$?
[ "$status" -eq 0 ] || fail "./scripts/check-package.sh --install as $user failed with status $status (above)"
took "./scripts/check-package.sh --install build/ci as $user"

# --- The other user ------------------------------------------------------------------------------
clone "$other"
say "./scripts/run.sh as $other, from a clone of its own"
run_sh_shows_window "$other"
took "./scripts/run.sh as $other (builds, window)"

say "passed at ${commit:0:12} in $((SECONDS - start)) s:"
printf '  %s\n' "${times[@]}"
