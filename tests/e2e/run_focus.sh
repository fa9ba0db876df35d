#!/usr/bin/env bash
# Runs the real program in a private X server and walks its tab stops with Tab, as a sighted
# keyboard user does: each stop shows the focus in its own place and nowhere else
# (focus_walk.py, which reads the stops' places on the accessibility bus); then a close.
#   run_focus.sh VIRELDA X_CLOSE
set -euo pipefail
program=$1
x_close=$2
here=$(dirname "$0")
# shellcheck source=private_session.sh
source "$here/private_session.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
# The distribution's Python, which holds pyatspi, whatever else is first on the PATH.
python=/usr/bin/python3
require_tools Xvfb xdotool dbus-launch import accessibility

work=$(mktemp -d)
xvfb_pid=
bus_pid=
dbus_pid=
app_pid=
cleanup() { end_run "$work" "$app_pid" "$bus_pid" "$dbus_pid" "$xvfb_pid"; }
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mark_run "$work"

start_private_x "$work"
use_private_home "$work"
export ALSOFT_DRIVERS=null ALSOFT_CONF=/dev/null
eval "$(dbus-launch --sh-syntax)"
dbus_pid=$DBUS_SESSION_BUS_PID
start_accessibility_bus "$work"

# The pointer away from the window, so that no control is under it.
xdotool mousemove 0 0
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
(cd / && exec "$program") > "$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1) \
    || { cat "$work/app.log"; fail "no window appeared"; }
xdotool windowfocus --sync "$wid"
export WID=$wid

"$python" "$here/focus_walk.py" \
    || { cat "$work/app.log"; fail "the focus is not shown as expected"; }
close_window "$wid"
finish
cat "$work/app.log"
[ "$code" -eq 0 ] || fail "exit code $code after the close"
echo "PASS: focus"
