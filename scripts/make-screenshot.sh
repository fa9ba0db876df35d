#!/usr/bin/env bash
# Takes docs/screenshot.png again: the window of a build playing on a named output, as a user with
# headphones sees it. A private X server and a private PulseAudio server with one null sink named
# "Headphones" of its own, so nothing of the desktop's is used or changed.
#   scripts/make-screenshot.sh [PROGRAM [OUT.png]]   (build/dev/bin/virelda, docs/screenshot.png)
# Needs Xvfb, xdotool, imagemagick, pulseaudio and pactl (scripts/test.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/dev/bin/virelda}")
out=$(realpath -m "${2:-docs/screenshot.png}")
fail() { echo "make-screenshot: $*" >&2; exit 1; }
for tool in Xvfb xdotool import pulseaudio pactl; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/test.sh installs it)"
done
[ -x "$program" ] || fail "no program at $program (cmake --preset dev && cmake --build --preset dev)"
# shellcheck source=lib/x_session.sh
source scripts/lib/x_session.sh

work=$(mktemp -d)
server=
app=
cleanup() {
    [ -z "$app" ] || { kill "$app" 2> /dev/null; wait "$app" 2> /dev/null || true; }
    [ -z "$server" ] || { kill "$server" 2> /dev/null; wait "$server" 2> /dev/null || true; }
    stop_private_x
    rm -rf "$work"
}
trap cleanup EXIT

# A home, settings and sockets of the run's own.
mkdir -m 700 "$work/home" "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export PULSE_SERVER="unix:$work/run/pulse/native" ALSOFT_CONF=/dev/null ALSOFT_DRIVERS=pulse
printf 'autospawn = no\n' > "$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"
pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=headphones rate=48000 channels=2 sink_properties=device.description=Headphones" \
    > "$work/pulseaudio.log" 2>&1 &
server=$!
for _ in $(seq 100); do
    pactl info > /dev/null 2>&1 && break
    sleep 0.1
done
pactl info > /dev/null 2>&1 || fail "pulseaudio did not start: $(cat "$work/pulseaudio.log")"

start_private_x "$work"
"$program" --device=Headphones > "$work/app.log" 2>&1 &
app=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
    || fail "no window appeared: $(cat "$work/app.log")"
# Initialise, then Begin Play; the status line then reads "Playing", the output and HRTF on.
xdotool windowfocus --sync "$wid" key alt+i sleep 1 key alt+b sleep 1
import -window "$wid" "$out" || fail "import could not take the window"
echo "make-screenshot: $out"
