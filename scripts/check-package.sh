#!/usr/bin/env bash
# Builds the Debian package in a build folder and proves it without touching the system: its
# fields, the validators (desktop-file-validate, appstreamcli, lintian), an apt-get simulation of
# its installation, and the program started from the unpacked package under a private X server.
# With --install it also installs the package for real, checks and starts the installed copy, and
# removes it again; that is for throw-away machines (CI), and it refuses to run if a virelda
# package is installed already.
#   usage: scripts/check-package.sh [--install] <build-dir>
# The unpacked desktop entry is also launched with a sound file, as a file manager's "Open with"
# does (gio launch), and the status line is read on the accessibility bus.
# Needs: cmake (cpack), dpkg-dev, file, desktop-file-utils, appstream, lintian, xvfb, xdotool,
# python3, binutils, libglib2.0-bin (gio), sox, dbus-x11, at-spi2-core, python3-pyatspi.
set -uo pipefail

app_id=org.virelda.Virelda

passed=0
failed=0
tmp=""
xvfb_pid=""
app_pid=""
bus_pids=""
installed_by_us=0
install=0

say() { printf '%s\n' "$*"; }
pass() {
    passed=$((passed + 1))
    say "ok: $*"
}
summary() { say "package check: $passed passed, $failed failed"; }
# The steps build on each other, so the first failure ends the run.
fail() {
    failed=$((failed + 1))
    say "FAIL: $*" >&2
    exit 1
}

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
as_root() { "${sudo[@]}" "$@"; }

# Polls once every 0.2 s until "$@" succeeds or the seconds run out.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 5))
    while ! "$@" 2>/dev/null; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
}
running() { kill -0 "$1" 2>/dev/null; }
stopped() { ! running "$1"; }

cleanup() {
    local status=$?
    trap - EXIT
    if [ -n "$app_pid" ] && running "$app_pid"; then
        kill -TERM "$app_pid" 2>/dev/null
        wait_for 5 stopped "$app_pid" || kill -KILL "$app_pid" 2>/dev/null
    fi
    # shellcheck disable=SC2086 # one id per word
    [ -n "$bus_pids" ] && kill $bus_pids 2>/dev/null
    if [ -n "$xvfb_pid" ] && running "$xvfb_pid"; then
        kill -TERM "$xvfb_pid" 2>/dev/null
        wait_for 5 stopped "$xvfb_pid" || kill -KILL "$xvfb_pid" 2>/dev/null
    fi
    if [ "$installed_by_us" -eq 1 ]; then
        say "removing the package after the failure"
        DEBIAN_FRONTEND=noninteractive as_root apt-get remove -y -qq virelda >/dev/null 2>&1 ||
            say "FAIL: could not remove the package; run: apt-get remove virelda" >&2
    fi
    [ -n "$tmp" ] && rm -rf "$tmp"
    summary
    exit "$status"
}
trap cleanup EXIT
trap 'fail "interrupted"' INT TERM

# start_private_x and close_window (WM_DELETE_WINDOW, as a window manager's close button sends it,
# so the program runs its own shutdown; there is no window manager on the private X server).
# shellcheck source=lib/x_session.sh
source "$(dirname "$0")/lib/x_session.sh"

# --- Arguments and tools -------------------------------------------------------------------------
if [ "${1:-}" = --install ]; then
    install=1
    shift
fi
[ $# -eq 1 ] || fail "usage: $0 [--install] <build-dir>"
build=$(realpath -e "$1" 2>/dev/null) || fail "no build folder at $1"
[ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build folder (no CPackConfig.cmake)"
# The close request is sent by the tests' x_close.
x_close=$build/tests/e2e/x_close
[ -x "$x_close" ] || fail "no $x_close: the package check needs a build with the tests"
for tool in cpack dpkg-deb dpkg-shlibdeps file desktop-file-validate appstreamcli lintian apt-get \
    Xvfb xdotool python3 readelf gio sox dbus-launch; do
    command -v "$tool" >/dev/null || fail "$tool is missing (run scripts/setup.sh)"
done
if [ "$install" -eq 1 ] && dpkg-query -W -f='${Status}' virelda 2>/dev/null | grep -q "install ok installed"; then
    fail "a virelda package is installed already; remove it first (apt-get remove virelda)"
fi
tmp=$(mktemp -d /tmp/virelda-package.XXXXXX) || fail "mktemp failed"
chmod 755 "$tmp"

# --- Build the package ---------------------------------------------------------------------------
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"
deb="$build/virelda_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB) >"$tmp/cpack.log" 2>&1 || {
    cat "$tmp/cpack.log" >&2
    fail "cpack failed in $build"
}
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"); see above"
pass "cpack made $(basename "$deb")"

# --- What the package says about itself ----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = virelda ] || fail "package name is '$(field Package)', not virelda"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)', not $version"
[ "$(field Section)" = sound ] || fail "package section is '$(field Section)', not sound"
[ "$(field Maintainer)" = "Virelda developers <dev@virelda.invalid>" ] ||
    fail "package maintainer is '$(field Maintainer)'"
depends=$(field Depends)
# Without dpkg-shlibdeps CPack quietly writes no dependencies at all.
for lib in libc6 libqt6widgets6 libopenal1 libsndfile1; do
    grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "package does not depend on $lib: '$depends'"
done
pass "package fields; depends on $depends"

# --- Validators ----------------------------------------------------------------------------------
dpkg-deb -x "$deb" "$tmp/root" || fail "cannot unpack $deb"
desktop-file-validate "$tmp/root/usr/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate rejects $app_id.desktop"
# AppStream 1.0 (Debian 13) warns that the metainfo names no homepage, and the project has none
# yet; 0.16 (Debian 12) does not know the tag and refuses to override it. Lintian runs the same
# validator on the same file, so on 1.0 its verdict is the one given here.
appstream_overrides=()
lintian_overrides=()
case "$(appstreamcli --version)" in
*"version: 0."*) ;;
*)
    appstream_overrides=(--override=url-homepage-missing=info)
    lintian_overrides=(--suppress-tags appstream-metadata-validation-failed)
    ;;
esac
appstreamcli validate --no-net "${appstream_overrides[@]}" \
    "$tmp/root/usr/share/metainfo/$app_id.metainfo.xml" >"$tmp/appstream.log" 2>&1 || {
    cat "$tmp/appstream.log" >&2
    fail "appstreamcli validate rejects $app_id.metainfo.xml"
}
# Lintian warns about being run as root; the package is all it judges.
lintian --fail-on error,warning "${lintian_overrides[@]}" "$deb" >"$tmp/lintian.log" 2>&1 || {
    cat "$tmp/lintian.log" >&2
    fail "lintian reports errors or warnings"
}
pass "desktop-file-validate, appstreamcli and lintian accept the package"

# An install on this machine would find every dependency (nothing is installed).
apt-get install --simulate --no-install-recommends "$deb" >"$tmp/simulate.log" 2>&1 &&
    grep -q "^Inst virelda " "$tmp/simulate.log" || {
    cat "$tmp/simulate.log" >&2
    fail "apt-get cannot resolve the package's dependencies (an apt-get update may be needed)"
}
pass "apt-get install --simulate resolves its dependencies ($(grep -c '^Inst ' "$tmp/simulate.log") to install)"

# --- Installed layout, under a root folder ("" for the system) -----------------------------------
check_layout() {
    local root=$1 link target program appdir size icon desktop
    link=$root/usr/bin/virelda
    [ -L "$link" ] || fail "$link is not a symbolic link"
    target=$(readlink "$link")
    [ "${target#/}" = "$target" ] || fail "$link points at the absolute path $target"
    program=$(readlink -e "$link") || fail "$link -> $target does not resolve"
    [ "$(basename "$program")" = virelda ] || fail "$link resolves to $program, not to a virelda"
    [ -x "$program" ] || fail "$program is not executable"
    appdir=$(dirname "$program")
    case "$appdir" in
    "$root"/usr/lib/virelda | "$root"/usr/lib/*/virelda) ;;
    *) fail "the program lives in $appdir, not in a folder of its own under $root/usr/lib" ;;
    esac
    [ -f "$appdir/blip.wav" ] || fail "no blip.wav beside the program in $appdir"
    [ -f "$appdir/noise.wav" ] || fail "no noise.wav beside the program in $appdir"
    if readelf -d "$program" | grep -Eq '\((RPATH|RUNPATH)\)'; then
        fail "the program carries a library search path: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"
    fi
    # The sound levels are a module in the program's folder, loaded on first use: the program
    # links neither OpenAL Soft nor libsndfile, the module both.
    module=$appdir/sound/libvirelda_sound.so
    [ -f "$module" ] || fail "no sound/libvirelda_sound.so in the program's folder $appdir"
    if readelf -d "$program" | grep -E '\(NEEDED\)' | grep -Eq 'libopenal|libsndfile|libvirelda'; then
        fail "the program links the sound libraries itself: $(readelf -d "$program" | grep NEEDED)"
    fi
    for lib in libopenal libsndfile; do
        readelf -d "$module" | grep -E '\(NEEDED\)' | grep -q "$lib" || fail "$module does not link $lib"
    done
    for size in 16 32; do
        icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
        file -b "$icon" 2>/dev/null | grep -q "^PNG image data, $size x $size," ||
            fail "$icon is not a ${size} x ${size} PNG"
    done
    desktop=$root/usr/share/applications/$app_id.desktop
    [ -f "$desktop" ] || fail "no $desktop"
    [ "$(sed -n 's/^Icon=//p' "$desktop")" = "$app_id" ] || fail "$desktop does not name the icon $app_id"
    [ -f "$root/usr/share/metainfo/$app_id.metainfo.xml" ] || fail "no $root/usr/share/metainfo/$app_id.metainfo.xml"
    gzip -t "$root/usr/share/man/man1/virelda.1.gz" 2>/dev/null || fail "no manual page $root/usr/share/man/man1/virelda.1.gz"
    check_manual_files "$root"
    pass "layout under ${root:-/}: usr/bin/virelda -> $target, blip.wav and noise.wav beside it, no RPATH, the sound module linking OpenAL Soft and libsndfile and the program neither, icons, desktop entry, metainfo, manual page and the files it names"
}

# Every path that the manual page's FILES section names is there: the program's own (in a folder
# named virelda) in the package under the root $1, the others (OpenAL Soft's) on this system.
check_manual_files() {
    local root=$1 page path where own=0 found
    page=$root/usr/share/man/man1/virelda.1.gz
    while IFS= read -r path; do
        where=""
        case "$path" in
        */virelda/* | */virelda) where=$root own=$((own + 1)) ;;
        esac
        # A pattern (*.mhr) needs one match; compgen expands it as the shell would.
        found=$(compgen -G "$where$path" | head -n 1)
        [ -n "$found" ] || fail "the manual page names $path, which is not in ${where:-this system}"
    done < <(zcat "$page" | sed -n '/^\.SH FILES/,/^\.SH EXIT/{s/^\.I \(\/.*\)$/\1/p}' | sed 's/\\-/-/g')
    [ "$own" -gt 0 ] || fail "the manual page's FILES section names none of the program's own files"
}

# --- Start the program the way a menu would ------------------------------------------------------
# $1: the program to run (the desktop entry's Exec, found on PATH or in the unpacked package).
start_program() {
    local exec_path=$1 window windows status
    # A private X server on the first free display.
    start_private_x "$tmp" 1280x1024x24

    rm -rf "$tmp/home" "$tmp/config" "$tmp/run" "$tmp/openal.log"
    mkdir -p "$tmp/home" "$tmp/config" "$tmp/run" && chmod 700 "$tmp/run"
    # The status line tells when Initialise is done; it is read on an accessibility bus of the
    # run's own.
    eval "$(dbus-launch --sh-syntax)" || fail "dbus-launch did not start a session bus"
    bus_pids=$DBUS_SESSION_BUS_PID
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$tmp/at-spi.log" 2>&1 &
    bus_pids="$bus_pids $!"
    # From a foreign folder, so blip.wav has to come from the program's own folder.
    (cd "$tmp" && exec env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" \
        QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=3 \
        ALSOFT_LOGFILE="$tmp/openal.log" "$exec_path" >"$tmp/program.log" 2>&1) &
    app_pid=$!

    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Virelda$' 2>/dev/null | head -n 1)
    if [ -z "$window" ]; then
        cat "$tmp/program.log" >&2
        running "$app_pid" || fail "the program ended before its window appeared"
        fail "no window named Virelda appeared within 20 s"
    fi
    pass "$exec_path showed its window"

    # Alt+I builds the sound scene, which opens the sound device and loads blip.wav. X delivers the
    # key before the close request below, so the scene is built before the window closes.
    timeout 5 xdotool windowfocus --sync "$window" || fail "could not give the window the focus"
    xdotool key --clearmodifiers alt+i || fail "xdotool could not press Alt+I"
    # Initialise ends with "Ready" at the head of the status line, or a failure shows its report
    # in a window of its own.
    wait_for 10 initialised "$app_pid" || true
    windows=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)
    if ! running "$app_pid" || [ "$windows" -ne 1 ]; then
        cat "$tmp/program.log" >&2
        fail "the program reported an error after Alt+I (Initialise; is blip.wav beside it?)"
    fi

    close_window "$window"
    wait_for 10 stopped "$app_pid" || fail "the program did not end within 10 s of its window closing"
    wait "$app_pid"
    status=$?
    app_pid=""
    if [ "$status" -ne 0 ]; then
        cat "$tmp/program.log" >&2
        fail "the program ended with status $status"
    fi
    # OpenAL Soft writes its log out when the program ends.
    grep -q "Created device" "$tmp/openal.log" || fail "Alt+I (Initialise) opened no sound device"
    pass "Initialise opened the sound device and found blip.wav; closing the window ended the program with status 0"

    # shellcheck disable=SC2086 # one id per word
    kill $bus_pids 2>/dev/null
    bus_pids=""
    unset DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID
    stop_private_x
}

# Reads the status line ("Sound status") of the program $1 (its pid) on the accessibility bus.
status_line() {
    # Debian's pyatspi is for the system's Python, whatever else is on PATH.
    /usr/bin/python3 - "$1" <<'EOF'
import sys
import pyatspi

for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.get_process_id() != int(sys.argv[1]):
        continue
    stack = [app]
    while stack:
        node = stack.pop()
        if node.name == "Sound status":
            print(node.description)
            sys.exit(0)
        stack.extend(child for child in node if child is not None)
sys.exit("no status line on the accessibility bus")
EOF
}
initialised() { [[ "$(status_line "$1")" == Ready* ]]; }

# Launches the desktop entry of the root $1 with a sound file, as a file manager's "Open with"
# does: the status line names the file, and after Initialise says it is the sound loaded.
launch_with_file() {
    local root=$1 desktop
    desktop=$root/usr/share/applications/$app_id.desktop
    grep -q '^Exec=virelda %f$' "$desktop" || fail "$desktop does not pass a file to the program"
    grep -q '^MimeType=.*audio/x-wav;' "$desktop" || fail "$desktop offers no sound types"
    rm -rf "$tmp/launch" && mkdir -p "$tmp/launch/home" "$tmp/launch/config" "$tmp/launch/run" &&
        chmod 700 "$tmp/launch/run"
    sox -n -r 48000 -c 1 "$tmp/launch/tone.flac" synth 1 sine 300 vol 0.5 ||
        fail "sox cannot write a FLAC file"

    start_private_x "$tmp" 1280x1024x24
    # In a subshell: the session bus, the accessibility bus and the environment end with it.
    (
        export HOME="$tmp/launch/home" \
            XDG_CONFIG_HOME="$tmp/launch/config" XDG_RUNTIME_DIR="$tmp/launch/run" \
            PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
            ALSOFT_DRIVERS=null ALSOFT_CONF=/dev/null
        eval "$(dbus-launch --sh-syntax)"
        bus_pid=
        pid=
        trap 'kill $pid $bus_pid "$DBUS_SESSION_BUS_PID" 2>/dev/null' EXIT
        /usr/libexec/at-spi-bus-launcher --launch-immediately >"$tmp/launch/bus.log" 2>&1 &
        bus_pid=$!
        cd "$tmp/launch" || exit 1
        gio launch "$desktop" "$tmp/launch/tone.flac" >"$tmp/launch/gio.log" 2>&1 ||
            { cat "$tmp/launch/gio.log"; echo "gio launch failed"; exit 1; }
        window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Virelda$' | head -n 1)
        [ -n "$window" ] || { echo "no window after gio launch"; exit 1; }
        pid=$(xdotool getwindowpid "$window") || { echo "the window has no pid"; exit 1; }
        wait_for 10 status_line "$pid" >/dev/null || { status_line "$pid"; exit 1; }
        status=$(status_line "$pid")
        [[ "$status" == *"Initialise loads tone.flac"* ]] ||
            { echo "before Initialise the status line reads: $status"; exit 1; }
        # "Sound: NAME" only once Initialise has loaded it.
        xdotool windowfocus --sync "$window" key --clearmodifiers alt+i
        wait_for 10 initialised "$pid" || true
        xdotool key alt+b
        playing() { [[ "$(status_line "$1")" == "Playing"*"Sound: tone.flac"* ]]; }
        wait_for 10 playing "$pid" || true
        status=$(status_line "$pid")
        [[ "$status" == "Playing"*"Sound: tone.flac"* ]] ||
            { echo "after Initialise the status line reads: $status"; exit 1; }
        close_window "$window"
        wait_for 10 stopped "$pid" || { echo "the program did not end"; exit 1; }
        pid=
    ) >"$tmp/launch/steps.log" 2>&1 || {
        cat "$tmp/launch/steps.log" >&2
        fail "the desktop entry launched with a file did not name it and play it"
    }
    stop_private_x
    pass "gio launch of the desktop entry with a FLAC file: the status line names it, and Initialise loads it and plays"
}

# Sets exec_path to the desktop entry's Exec, looked up in the given bin folder.
exec_path=""
find_exec() {
    local bin=$1 exec_line
    exec_line=$(sed -n 's/^Exec=//p' "$tmp/root/usr/share/applications/$app_id.desktop" | head -n 1)
    exec_path=$bin/${exec_line%% *}
    [ -x "$exec_path" ] || fail "Exec=$exec_line: no ${exec_line%% *} in $bin"
}

# --- The unpacked package ------------------------------------------------------------------------
check_layout "$tmp/root"
find_exec "$tmp/root/usr/bin"
start_program "$exec_path"
launch_with_file "$tmp/root"
[ "$install" -eq 1 ] || exit 0

# --- Install for real, check, start and remove ---------------------------------------------------
packages() { dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort; }
packages >"$tmp/packages-before"
say "installing $(basename "$deb")"
installed_by_us=1
DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "$deb" \
    >"$tmp/install.log" 2>&1 || {
    cat "$tmp/install.log" >&2
    fail "apt-get install $deb failed (an apt-get update may be needed)"
}
pass "apt-get installed the package and its dependencies"

check_layout ""
find_exec /usr/bin
exec_name=$(basename "$exec_path")
exec_path=$(command -v "$exec_name") || fail "$exec_name is not on PATH"
[ "$exec_path" -ef /usr/bin/virelda ] || fail "$exec_name on PATH runs $exec_path, not the packaged program"
start_program "$exec_path"

DEBIAN_FRONTEND=noninteractive as_root apt-get remove -y -qq virelda >"$tmp/remove.log" 2>&1 || {
    cat "$tmp/remove.log" >&2
    fail "apt-get remove virelda failed"
}
installed_by_us=0
if dpkg-query -W -f='${Status}' virelda 2>/dev/null | grep -q "install ok installed" ||
    [ -e /usr/bin/virelda ]; then
    fail "virelda is still installed after apt-get remove"
fi
packages >"$tmp/packages-after"
diff "$tmp/packages-before" "$tmp/packages-after" >&2 ||
    fail "the installed packages differ from before the install (above)"
pass "apt-get removed the package again; the installed packages are as before"
