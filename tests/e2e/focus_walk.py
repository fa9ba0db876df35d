#!/usr/bin/python3
"""Walks the running program's tab stops with Tab, as a sighted keyboard user does, and looks
at the window after each: every stop changes its look when it gains the focus and gets it back
when it loses it, nothing else of the window changes, and the plan's drawing never does. The
stops and their places are read on the accessibility bus; the window's pixels are taken from
the X server with imagemagick's import. WID (the window), DISPLAY and DBUS_SESSION_BUS_ADDRESS
must be set. Exit code 0 when all is as expected; 1, with the reasons on standard error, when
not.
"""

import os
import subprocess
import sys
import time

import pyatspi

from read_accessible import PLAN, expect, key, problems, walk, window

# The focus frame's width around a control (view::FocusMark::kWidth).
MARK = 2
# The plan's sunken border (view::PictureBox::kBorderWidth), around its drawing.
PLAN_BORDER = 2
# The plan, nine scroll bars, the checked option, three buttons and the status line.
STOPS = 15


def shot():
    """The window's pixels: (width, rows of RGB bytes)."""
    ppm = subprocess.run(["import", "-window", os.environ["WID"], "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    magic, width, height, _, pixels = ppm.split(maxsplit=4)
    assert magic == b"P6", "import wrote no P6 picture"
    width, height = int(width), int(height)
    return width, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def changed(before, after):
    """The pixels that differ between two shots, as (x, y)."""
    points = []
    for y, (was, now) in enumerate(zip(before[1], after[1])):
        if was != now:
            points += [(x, y) for x in range(after[0])
                       if was[3 * x:3 * x + 3] != now[3 * x:3 * x + 3]]
    return points


def inside(point, rect):
    x, y, width, height = rect
    return x <= point[0] < x + width and y <= point[1] < y + height


def grown(rect, by):
    x, y, width, height = rect
    return (x - by, y - by, width + 2 * by, height + 2 * by)


def focused(top):
    """The element with the focus: (name, role, its place in the window), or None. Places are
    asked for on the screen and taken from the window's: Qt 6.4 answers a request in the
    window's coordinates on the screen's."""
    origin = top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for node in walk(top):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return (node.name, node.getRoleName(),
                    (extents.x - origin.x, extents.y - origin.y, extents.width, extents.height))
    return None


def after_tab(top, stop, last):
    """Presses Tab; once the focus has moved from stop and the window has settled (the same in
    two shots a tenth of a second apart), the new stop and the window."""
    key("Tab")
    end = time.monotonic() + 10
    new = stop
    while time.monotonic() < end and new == stop:
        time.sleep(0.05)
        new = focused(top)
    expect(new != stop, "Tab moves the focus from %s" % stop[0])
    # The window repaints once the focus has moved.
    now = shot()
    while time.monotonic() < end and now == last:
        time.sleep(0.05)
        now = shot()
    while time.monotonic() < end:
        time.sleep(0.1)
        again = shot()
        if again == now:
            break
        now = again
    return new, now


def main():
    top = window()
    stops = [focused(top)]
    shots = [shot()]
    if not expect(stops[0] is not None and stops[0][0] == PLAN,
                  "the plan has the focus at start, not %s" % (stops[0],)):
        sys.exit("FAIL: the walk cannot start")
    while len(stops) == 1 or stops[-1] != stops[0]:
        stop, now = after_tab(top, stops[-1], shots[-1])
        stops.append(stop)
        shots.append(now)
        if len(stops) > 2 * STOPS or stop == stops[-2]:
            break
    lap = len(stops) - 1
    print("Tab stops: " + ", ".join("%s %s at %s" % stop for stop in stops[:-1]))
    expect(lap == STOPS and stops[-1] == stops[0],
           "Tab comes back to the plan after %d stops, not %d" % (STOPS, lap))
    for step in range(lap):
        was, now = stops[step], stops[step + 1]
        what = "%s to %s" % (was[0], now[0])
        mark_was, mark_now = grown(was[2], MARK), grown(now[2], MARK)
        points = changed(shots[step], shots[step + 1])
        print("%s: %d pixels change" % (what, len(points)))
        expect(any(inside(p, mark_now) for p in points), "%s: %s does not change" % (what, now[0]))
        expect(any(inside(p, mark_was) for p in points), "%s: %s does not change" % (what, was[0]))
        outside = [p for p in points if not inside(p, mark_was) and not inside(p, mark_now)]
        expect(not outside, "%s: %d pixels change elsewhere, from %s" % (what, len(outside),
                                                                       outside[:1]))
        if was[0] == PLAN:
            drawing = grown(was[2], -PLAN_BORDER)
            expect(not any(inside(p, drawing) for p in points), "%s: the plan's drawing changes"
                   % what)
        # Once the next stop has the focus, this one looks as it did before it had it.
        before = shots[(step + lap - 1) % lap]
        expect(not any(inside(p, mark_was) for p in changed(before, shots[step + 1])),
               "%s does not come back after %s" % (was[0], what))
    if problems:
        sys.exit("FAIL: %d not as expected" % len(problems))


if __name__ == "__main__":
    main()
