#!/usr/bin/python3
"""Reads and drives the running program through the AT-SPI accessibility bus, as a screen
reader does. DBUS_SESSION_BUS_ADDRESS (the bus launcher's session) and DISPLAY must be set.

  read_accessible.py dump              every element: role, name, value, description, labels
  read_accessible.py check             names, reading order, values in the readouts' units
                                       after keys and after the Value interface, the plan's
                                       words, the status line after Initialise and Begin Play
  read_accessible.py press NAME        the action of the button NAME
  read_accessible.py option NAME       checks the option button NAME with its action
  read_accessible.py set NAME VALUE    the value of the scroll bar NAME, in its readout's unit
  read_accessible.py watch             the status line's words each time they change, until
                                       ended: "MS<TAB>WORDS", MS the Unix time in milliseconds,
                                       the lines of WORDS joined by " | "
  read_accessible.py menu ITEM...      opens the status line's menu with Shift+F10 and walks it
                                       with the keys to the item named, through the submenus
                                       named before it, and chooses it with Return, e.g.
                                       menu Sound "Open Sound File…"
  read_accessible.py dialog [TITLE]    waits for the Open Sound File dialog (or the one of that
                                       title) and prints the folder it shows and its filters,
                                       one a line: "folder: PATH", "filter: TEXT"
  read_accessible.py orca LOG          with Orca writing its debug LOG: what it speaks on a Tab
                                       walk round the window (WID, from the start at the plan)
                                       and after changes by key and by the Value interface;
                                       fails at once when Orca (ORCA_PID) ends, or presents
                                       nothing for STALL_SECONDS
Exit code 0 when all is as expected; 1, with the reasons on standard error, when not.
"""

import os
import re
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import GLib

# Each bar: its name, the caption that labels it (None: none), its value at start in its
# readout's unit, and the words of its description.
SCROLL_BARS = [
    ("Angle", "Angle:", 0, "0 degrees"),
    ("Distance", "Distance:", 3, "3 metres"),
    ("Sound Velocity X", None, 0.1, "0.1 m/s"),
    ("Sound Velocity Y", None, 0.1, "0.1 m/s"),
    ("Sound Velocity Z", None, 0.1, "0.1 m/s"),
    ("Elevation", "Elevation:", 0, "0 degrees"),
    ("Rolloff Factor", "Rolloff Factor:", 1, "1x"),
    ("Doppler Factor", "Doppler Factor:", 1, "1x"),
    ("Playback Volume", "Playback Volume:", 100, "100%"),
]
# Range and one small step in the readout's unit.
RANGES = {
    "Angle": (0, 360, 3),
    "Distance": (1, 10, 1),
    "Sound Velocity X": (0.1, 10, 0.1),
    "Sound Velocity Y": (0.1, 10, 0.1),
    "Sound Velocity Z": (0.1, 10, 0.1),
    "Elevation": (-90, 90, 3),
    "Rolloff Factor": (0, 10, 1),
    "Doppler Factor": (0, 10, 1),
    "Playback Volume": (0, 100, 0.2),
}
BUTTONS = ["Initialise", "Begin Play", "Stop Play"]
OPTIONS = ["Low Quality (CPU calculated)", "Medium Quality (Hardware + CPU)",
           "High Quality (Hardware)"]
# What each group reads, in order: a caption, its control, then the control's readout.
GROUPS = {
    "Sound Source Options": [
        "Angle:", "Angle", "0 deg.", "Distance:", "Distance", "3 m.", "3D Sound Quality:",
        *OPTIONS, "Sound Velocity:", "Sound Velocity X", "X: 0.1m/s", "Sound Velocity Y",
        "Y: 0.1m/s", "Sound Velocity Z", "Z: 0.1m/s", "Elevation:", "Elevation", "0 deg."],
    "Listener Options": [
        "Rolloff Factor:", "Rolloff Factor", "1x", "Doppler Factor:", "Doppler Factor", "1x",
        "Playback Volume:", "Playback Volume", "100%"],
}
PLAN = "Plan of the listener and the sound source"

problems = []


def expect(condition, what):
    if not condition:
        problems.append(what)
        print("NOT AS EXPECTED: " + what, file=sys.stderr)
    return condition


def window():
    """The program's window on the bus, waited for up to 20 s."""
    for _ in range(200):
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            for top in app:
                if top is not None and top.name == "Virelda":
                    return top
        time.sleep(0.1)
    sys.exit("FAIL: the window Virelda is not on the accessibility bus")


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(top, role, name):
    for node in walk(top):
        if node.getRole() == role and node.name == name:
            return node
    sys.exit("FAIL: no %s named %r" % (role, name))


# A bar is told as a scroll bar, or as a spin button where Qt passes its value text on.
BAR_ROLES = ("scroll bar", "spin button")


def find_bar(top, name):
    for node in walk(top):
        if node.name == name and node.getRole() in (pyatspi.ROLE_SCROLL_BAR,
                                                    pyatspi.ROLE_SPIN_BUTTON):
            return node
    sys.exit("FAIL: no scroll bar named %r" % name)


def labels(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def value_text(node):
    try:
        value = node.queryValue()
    except NotImplementedError:
        return ""
    return "%g (%g to %g, step %g)" % (value.currentValue, value.minimumValue,
                                       value.maximumValue, value.minimumIncrement)


def pump(seconds, until=lambda: False):
    """Lets the bus deliver events for up to this long, or until the condition holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end and not until():
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)
    return until()


def settle(node, description, seconds=5):
    """Waits until the element's description reads as given; True if it does."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if node.description == description:
            return True
        time.sleep(0.05)
    return node.description == description


def close(a, b):
    return abs(a - b) < 1e-6


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def dump():
    for node in walk(window()):
        depth = 0
        parent = node.parent
        while parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
            depth += 1
            parent = parent.parent
        print("%s%s | %r | %s | %r | %s" % ("  " * depth, node.getRoleName(), node.name,
                                           value_text(node), node.description, labels(node)))


def check_names(top):
    find(top, pyatspi.ROLE_IMAGE, PLAN)
    for name in BUTTONS:
        button = find(top, pyatspi.ROLE_PUSH_BUTTON, name)
        action = button.queryAction()
        expect(action.nActions > 0 and action.getName(0) == "Press",
               "%s has the action Press" % name)
    for name in OPTIONS:
        find(top, pyatspi.ROLE_RADIO_BUTTON, name)
    for name, caption, _, _ in SCROLL_BARS:
        bar = find_bar(top, name)
        if caption:
            expect(caption in labels(bar), "%s is labelled by %r: %s" % (name, caption,
                                                                         labels(bar)))
    find(top, pyatspi.ROLE_LABEL, "Sound status")
    for group, names in GROUPS.items():
        panel = find(top, pyatspi.ROLE_PANEL, group)
        read = [child.name for child in panel]
        expect(read == names, "%s reads in order %s, not %s" % (group, names, read))


def check_values(top):
    for name, _, start, words in SCROLL_BARS:
        bar = find_bar(top, name)
        value = bar.queryValue()
        low, high, step = RANGES[name]
        expect(close(value.currentValue, start), "%s starts at %g, not %g" % (
            name, start, value.currentValue))
        expect(close(value.minimumValue, low) and close(value.maximumValue, high)
               and close(value.minimumIncrement, step),
               "%s ranges %g to %g by %g: %s" % (name, low, high, step, value_text(bar)))
        expect(bar.description == words, "%s says %r, not %r" % (name, words,
                                                                 bar.description))


def check_changes(top):
    # By keyboard: one arrow moves each bar by its small step; the volume starts at the top.
    for name, _, _, _ in SCROLL_BARS:
        bar = find_bar(top, name)
        start = bar.queryValue().currentValue
        bar.queryComponent().grabFocus()
        pump(0.3)
        expect(bar.getState().contains(pyatspi.STATE_FOCUSED), "%s takes the focus" % name)
        arrow, step = ("Left", -RANGES[name][2]) if name == "Playback Volume" else (
            "Right", RANGES[name][2])
        key(arrow)
        end = time.monotonic() + 5
        while time.monotonic() < end and close(bar.queryValue().currentValue, start):
            time.sleep(0.05)
        moved = bar.queryValue().currentValue
        expect(close(moved, start + step),
               "%s moves %s from %g to %g, not %g" % (arrow, name, start, start + step, moved))
        print("%s after %s: value %g, description %r" % (name, arrow, moved, bar.description))
    # Through the Value interface, in the readout's unit; the readout beside the bar follows.
    for name, value, words, readout in [
            ("Angle", 180, "180 degrees", "180 deg."),
            ("Distance", 7, "7 metres", "7 m."),
            ("Sound Velocity X", 2.5, "2.5 m/s", "X: 2.5m/s"),
            ("Sound Velocity Z", 10, "10 m/s", "Z: 10m/s"),
            ("Elevation", -45, "45 degrees down", "45 deg. down"),
            ("Rolloff Factor", 0, "0x", "0x"),
            ("Doppler Factor", 4, "4x", "4x"),
            ("Playback Volume", 50, "50%", "50%")]:
        bar = find_bar(top, name)
        bar.queryValue().currentValue = value
        expect(settle(bar, words), "%s set to %g says %r, not %r" % (name, value, words,
                                                                      bar.description))
        expect(close(bar.queryValue().currentValue, value), "%s reads back %g, not %g" % (
            name, value, bar.queryValue().currentValue))
        panel = bar.parent
        expect(any(child.name == readout for child in panel),
               "the readout of %s shows %r" % (name, readout))


def check_plan(top):
    plan = find(top, pyatspi.ROLE_IMAGE, PLAN)
    angle = find_bar(top, "Angle")
    distance = find_bar(top, "Distance")
    before = "Sound source 3 metres away, 0 degrees: to your right"
    expect(plan.description == before, "the plan says %r, not %r" % (before, plan.description))
    angle.queryValue().currentValue = 135
    distance.queryValue().currentValue = 7
    after = "Sound source 7 metres away, 135 degrees: ahead and to your left"
    expect(settle(plan, after), "after a move the plan says %r, not %r" % (
        after, plan.description))
    # By keyboard on the angle bar: 135 + 3 * 16 = 183 degrees.
    angle.queryComponent().grabFocus()
    pump(0.3)
    for _ in range(16):
        key("Right")
    after = "Sound source 7 metres away, 183 degrees: to your left"
    expect(settle(plan, after), "after 16 Right the plan says %r, not %r" % (
        after, plan.description))
    # Off the plane the plan tells the height too.
    elevation = find_bar(top, "Elevation")
    elevation.queryValue().currentValue = 30
    after = "Sound source 7 metres away, 183 degrees: to your left, 30 degrees up"
    expect(settle(plan, after), "raised, the plan says %r, not %r" % (after, plan.description))


def check_status(top):
    status = find(top, pyatspi.ROLE_LABEL, "Sound status")
    expect(status.description == "Not initialised", "the status starts %r" % status.description)
    heard = []

    def on_change(event):
        # The event tells that the words changed; they are read from the line itself.
        if event.source is not None and event.source.name == "Sound status":
            heard.append(event.source.description)

    pyatspi.Registry.registerEventListener(on_change,
                                           "object:property-change:accessible-description")
    pump(0.5)
    for button, first in [("Initialise", "Ready"), ("Begin Play", "Playing")]:
        find(top, pyatspi.ROLE_PUSH_BUTTON, button).queryAction().doAction(0)
        got = pump(10, lambda: any(text.split("\n")[0] == first for text in heard))
        expect(got, "after %s the status line's change says %r first: %r" % (
            button, first, heard))
        print("status after %s: %r" % (button, status.description))
        expect(status.description.split("\n")[0] == first,
               "after %s the status line reads %r" % (button, status.description))
        expect(any(line.startswith("Output: ") for line in status.description.split("\n")),
               "the status line names the output")
    pyatspi.Registry.deregisterEventListener(on_change,
                                             "object:property-change:accessible-description")


def utterances(log):
    """What Orca has spoken so far, one string per utterance."""
    try:
        with open(log, encoding="utf-8", errors="replace") as text:
            lines = text.read().splitlines()
    except FileNotFoundError:
        return []
    spoken = []
    for line in lines:
        found = re.search(r"SPEECH OUTPUT: '(.*?)'\s*(\{.*)?$", line)
        if found:
            spoken.append(found.group(1))
    return spoken


def spoken_value(lines, name):
    """The number Orca gives for the bar named (by its caption or its own name)."""
    roles = "|".join(BAR_ROLES)
    for line in lines:
        found = re.search(re.escape(name) + r":? (?:%s) (-?\d+(\.\d+)?)" % roles, line)
        if found:
            return float(found.group(1))
    return None


def bare_values(lines):
    """The values Orca speaks on their own, as after a change: "99.8", or in the readout's
    words, "99.8%", "2.5 m/s", "180 degrees"."""
    values = []
    for line in lines:
        found = re.fullmatch(r"(-?\d+(?:\.\d+)?)(?:%|x| degrees?| metres?| m/s)?\.?",
                             line.strip())
        if found:
            values.append(float(found.group(1)))
    return values


def in_order(wanted, values):
    """Whether the wanted values come, in this order, among the values."""
    rest = iter(values)
    return all(any(close(value, one) for value in rest) for one in wanted)


# Changes with the bar in focus: a key, then a value set through the Value interface.
ORCA_CHANGES = [("Playback Volume", "Left", 99.8, 50), ("Sound Velocity X", "Right", 0.2, 2.5),
                ("Angle", "Right", 3, 180)]


def orca_findings(spoken):
    """What is not as expected in Orca's speech: a list of reasons."""
    findings = []
    whole = " ".join(spoken)
    if not (PLAN in whole and "Sound source 3 metres away, 0 degrees: to your right" in whole):
        findings.append("Tab reaching the plan speaks its name and where the source is")
    for name, caption, start, words in SCROLL_BARS:
        value = spoken_value(spoken, caption.rstrip(":") if caption else name)
        if value is None or not close(value, start):
            findings.append("Orca speaks %s as %s, not %s" % (name, start, value))
        if not any(line.rstrip(".") == words for line in spoken):
            findings.append("Orca speaks the words %r for %s" % (words, name))
    for button in BUTTONS:
        if not any(line.startswith(button + " ") for line in spoken):
            findings.append("Orca speaks the button %s" % button)
    # A share of the bar's range, which none of the readouts is.
    for line in spoken:
        if re.search(r"\d percent\b", line):
            findings.append("Orca adds a percentage: %r" % line)
    changes = [value for _, _, by_key, by_value in ORCA_CHANGES for value in (by_key, by_value)]
    if not in_order(changes, bare_values(spoken)):
        findings.append("after the changes Orca speaks %s, in this order, among %s" % (
            changes, bare_values(spoken)))
    return findings


def presented(log):
    """What Orca has presented so far, without its echo of the keys it hears."""
    return [line for line in utterances(log)
            if line.strip().lower() not in ("tab", "shift", "left shift")]


# Longest time a walk goes on while Orca presents nothing new.
STALL_SECONDS = 20


def process_state(pid):
    """The state letter of a process (R, S, T, Z, ...), or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry, encoding="ascii", errors="replace") as stat:
                    name, rest = stat.read().split(" (", 1)[1].rsplit(")", 1)
            except (OSError, IndexError, ValueError):
                continue
            if rest.split()[1] == str(pid):
                found.append("%s %s (%s)" % (name, entry, rest.split()[0]))
    return found


def described(name, variable):
    pid = os.environ.get(variable)
    if not pid:
        return "%s: none" % name
    state = process_state(int(pid))
    words = {None: "gone", "Z": "ended", "T": "stopped"}.get(state, "running (%s)" % state)
    below = children(int(pid))
    return "%s %s: %s%s" % (name, pid, words, "; its children: " + ", ".join(below)
                            if below else "")


class OrcaWatch:
    """Ends the run with the reason as soon as Orca ends, or presents nothing new for
    STALL_SECONDS: without it every step of a walk would wait out its time on a screen reader
    that stopped. The step under way is in .step."""

    def __init__(self, log):
        self.log = log
        self.step = "the start"
        thread = threading.Thread(target=self._watch, daemon=True)
        thread.start()

    def _watch(self):
        seen = len(presented(self.log))
        since = time.monotonic()
        while True:
            time.sleep(0.5)
            now = len(presented(self.log))
            if now > seen:
                seen, since = now, time.monotonic()
            pid = os.environ.get("ORCA_PID")
            if pid and process_state(int(pid)) in (None, "Z"):
                reason = "Orca ended"
            elif time.monotonic() - since > STALL_SECONDS:
                reason = "Orca presented nothing new for %d s" % STALL_SECONDS
            else:
                continue
            last = presented(self.log)[-3:]
            print("FAIL: %s during %s (last presented: %s). %s. %s." % (
                reason, self.step, last, described("Orca", "ORCA_PID"),
                described("speech server", "SPEECH_PID")), file=sys.stderr, flush=True)
            os._exit(1)


watch = None


def after(log, action, seconds=20, step=""):
    """Runs the action and waits until Orca presents something new. Orca writes its debug file
    in blocks: Shift, which changes nothing, makes it log more until the new lines are out."""
    if watch is not None:
        watch.step = step
    before = len(presented(log))
    action()
    end = time.monotonic() + seconds
    while time.monotonic() < end and len(presented(log)) <= before:
        time.sleep(0.4)
        key("shift")
    # The rest of the same presentation.
    time.sleep(0.5)


def orca(log):
    global watch
    top = window()
    watch = OrcaWatch(log)
    while not utterances(log):
        time.sleep(0.2)
    # The window may have been presented as it came up, and then its focus presents nothing
    # new; so may the plan, below. Those waits are short: the stalls they allow, with the
    # presentation of the Tab that follows, stay well within STALL_SECONDS.
    after(log, lambda: subprocess.run(["xdotool", "windowfocus", "--sync", os.environ["WID"]],
                                      check=True), 5, "the focus on the window")
    # A focus moved by assistive technology itself may be presented only with what follows.
    plan = next(node for node in walk(top) if node.name == PLAN)
    after(log, plan.queryComponent().grabFocus, 5, "the focus on the plan")
    # Round the window, each stop presented before the next Tab: the plan, twelve more stops,
    # and back to the plan.
    for stop in range(14):
        after(log, lambda: key("Tab"), step="Tab %d of the walk" % (stop + 1))
    for name, arrow, _, by_value in ORCA_CHANGES:
        bar = find_bar(top, name)
        after(log, bar.queryComponent().grabFocus, 5, "the focus on %s" % name)
        after(log, lambda: key(arrow), step="%s on %s" % (arrow, name))

        def set_value():
            bar.queryValue().currentValue = by_value

        after(log, set_value, step="setting %s to %g" % (name, by_value))
    watch.step = "the end of the walk"
    for _ in range(60):
        if not orca_findings(presented(log)):
            break
        key("shift")
        time.sleep(0.25)
    spoken = presented(log)
    for line in spoken:
        print("Orca: " + line)
    for finding in orca_findings(spoken):
        expect(False, finding)

def watch(top):
    status = find(top, pyatspi.ROLE_LABEL, "Sound status")
    last = None
    while True:
        # A program stopped by a signal answers nothing until it goes on: a call that times out
        # (an error, or no words, which the line never has) is asked again.
        try:
            words = status.description
        except Exception:  # pylint: disable=broad-except
            words = None
        if words and words != last:
            print("%d\t%s" % (time.time() * 1000, words.replace("\n", " | ")), flush=True)
            last = words
        time.sleep(0.05)


def menu(top, path):
    """Opens the status line's menu with Shift+F10 and walks it with the arrow keys as a
    screen reader's user does, going on from each item the bus tells has the focus until it is
    the one named; Right opens a submenu, Return chooses the last item."""
    status = find(top, pyatspi.ROLE_LABEL, "Sound status")
    focused = []
    shown = []

    def on_focus(event):
        if event.detail1 and event.source is not None and \
                event.source.getRole() == pyatspi.ROLE_MENU_ITEM:
            focused.append(event.source.name)

    def on_showing(event):
        if event.detail1 and event.source is not None and \
                event.source.getRole() == pyatspi.ROLE_POPUP_MENU:
            shown.append(event.source)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    pump(0.3)
    status.queryComponent().grabFocus()
    pump(0.3)
    key("shift+F10")
    # The first menu lists the outputs, which loads the engine first.
    if not pump(10, lambda: shown):
        sys.exit("FAIL: the status line's menu did not open")
    for depth, name in enumerate(path):
        # An opened submenu puts the focus on its first item; the menu itself on none.
        if depth == 0 or not pump(5, lambda: focused):
            key("Down")
        met = []
        while True:
            if not pump(5, lambda: focused):
                sys.exit("FAIL: no menu item took the focus (met %s)" % met)
            now = focused[-1]
            focused.clear()
            if now == name:
                break
            if now in met:
                sys.exit("FAIL: no menu item %r, only %s" % (name, met))
            met.append(now)
            key("Down")
        key("Right" if depth < len(path) - 1 else "Return")
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
    print("chose " + " > ".join(path))


def dialog(title):
    """An Open dialog's folder (its look-in box) and filters (its file-type box)."""
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            for top in app:
                if top is not None and top.name == title:
                    boxes = [node for node in walk(top)
                             if node.getRole() == pyatspi.ROLE_COMBO_BOX]
                    if len(boxes) < 2:
                        sys.exit("FAIL: the dialog has no folder and filter boxes")
                    print("folder: " + boxes[0].name)
                    for item in walk(boxes[-1]):
                        if item.getRole() == pyatspi.ROLE_LIST_ITEM:
                            print("filter: " + item.name)
                    return
        time.sleep(0.1)
    sys.exit("FAIL: no dialog %s on the accessibility bus" % title)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "dump"
    if command == "dump":
        dump()
        return
    if command == "dialog":
        dialog(sys.argv[2] if len(sys.argv) > 2 else "Open Sound File")
        return
    top = window()
    if command == "check":
        check_names(top)
        check_values(top)
        check_plan(top)
        check_changes(top)
        check_status(top)
    elif command == "orca":
        orca(sys.argv[2])
    elif command == "watch":
        watch(top)
    elif command == "menu":
        menu(top, sys.argv[2:])
    elif command == "press":
        action = find(top, pyatspi.ROLE_PUSH_BUTTON, sys.argv[2]).queryAction()
        expect(action.doAction(0), "%s pressed" % sys.argv[2])
    elif command == "option":
        button = find(top, pyatspi.ROLE_RADIO_BUTTON, sys.argv[2])
        button.queryAction().doAction(0)
        expect(pump(5, lambda: button.getState().contains(pyatspi.STATE_CHECKED)),
               "%s is checked" % sys.argv[2])
    elif command == "set":
        bar = find_bar(top, sys.argv[2])
        bar.queryValue().currentValue = float(sys.argv[3])
        expect(close(bar.queryValue().currentValue, float(sys.argv[3])),
               "%s set to %s" % (sys.argv[2], sys.argv[3]))
    else:
        sys.exit("unknown command " + command)
    if problems:
        sys.exit("FAIL: %d not as expected" % len(problems))


if __name__ == "__main__":
    main()
