#!/usr/bin/env bash
# Runs the README's test command on a freshly installed minimal Debian 12: builds the root with
# debootstrap from Debian's own mirror, copies a fresh clone of this repository's HEAD into it and
# runs ./scripts/test.sh there, by default as a user who may use sudo (--as-root: as root). A
# package that setup forgets to install fails here even when this machine happens to have it.
# Everything mounted is unmounted and the root removed afterwards, also on failure.
#   usage: scripts/check-fresh-machine.sh [--as-root]
# Needs: root (or sudo), debootstrap, git, network access to deb.debian.org, about 10 GB of disk.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi

mirror=http://deb.debian.org/debian
as_root=0
case "${1:-}" in
"") ;;
--as-root) as_root=1 ;;
*)
    echo "usage: $0 [--as-root]" >&2
    exit 2
    ;;
esac

say() { printf 'fresh machine: %s\n' "$*"; }
fail() {
    say "FAILED: $*" >&2
    exit 1
}

command -v debootstrap >/dev/null || fail "debootstrap is missing (run scripts/setup.sh)"
commit=$(git rev-parse HEAD)
parent=${TMPDIR:-/var/tmp}
free_kb=$(df -Pk "$parent" | awk 'NR == 2 { print $4 }')
[ "$free_kb" -ge $((10 * 1024 * 1024)) ] ||
    fail "only $((free_kb / 1024)) MB free in $parent; the root and its builds need about 10 GB"
work=$(mktemp -d "$parent/virelda-fresh.XXXXXX")
root=$work/root

# Long steps run in the background and are waited for, so a signal ends the run at once.
child=""
run() {
    "$@" &
    child=$!
    wait "$child"
}

mounts_below() { findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r "/") == 1'; }
cleanup() {
    local status=$? pid target
    trap - EXIT INT TERM
    # Every step below is tried, whatever the one before it did.
    set +e
    [ -n "$child" ] && kill -KILL "$child" 2>/dev/null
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

start=$SECONDS
say "debootstrap bookworm (minbase) from $mirror into $root"
run debootstrap --variant=minbase --include=git,sudo bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 30 "$work/debootstrap.log" >&2
    fail "debootstrap failed"
}
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp /etc/hosts "$root/etc/hosts"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
# Nothing mounted or unmounted in the root may reach this machine's /dev.
mount --make-rslave "$root/dev"

if [ "$as_root" -eq 1 ]; then
    home=/root
    user=root
else
    home=/home/builder
    user=builder
    chroot "$root" useradd --create-home --shell /bin/bash builder
    echo 'builder ALL=(ALL) NOPASSWD:ALL' >"$root/etc/sudoers.d/builder"
    chmod 440 "$root/etc/sudoers.d/builder"
fi
git clone --quiet --no-checkout "$PWD" "$root$home/virelda"
git -C "$root$home/virelda" checkout --quiet --detach "$commit"
chroot "$root" chown -R "$user:" "$home/virelda"
say "root ready after $((SECONDS - start)) s; running ./scripts/test.sh as $user at ${commit:0:12}"

status=0
run chroot "$root" runuser -u "$user" -- env -i HOME="$home" USER="$user" LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd ~/virelda && ./scripts/test.sh' || status=$?
[ "$status" -eq 0 ] || fail "./scripts/test.sh failed with status $status on a fresh Debian 12 (above)"
say "./scripts/test.sh passed on a fresh Debian 12 as $user in $((SECONDS - start)) s"
