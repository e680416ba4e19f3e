"""Inside an X session: starts PROGRAM, presses "New Password" three times
with the keyboard, and writes the framed window to OUTPUT with every
password field blurred. Usage: screenshot.py PROGRAM OUTPUT"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from accessibility import extents, fields, focused, window_of  # noqa: E402
from runner import start, stop_started, wait_for  # noqa: E402
from x_windows import frame_extents, geometry, main_window_id, xdotool  # noqa: E402

program, output = sys.argv[1:3]


def framed_shot(wid):
    return subprocess.run(["import", "-silent", "-frame", "-window", wid, "png:-"], check=True,
                          capture_output=True).stdout


def drawn(wid):
    """The window's picture once it is drawn: the same in two shots in a row."""
    first, second = framed_shot(wid), framed_shot(wid)
    return first == second and first


try:
    window = window_of(start(program))
    wid = main_window_id()
    # "New Password" has the focus at start, so Space presses it; then the
    # focus goes to "Exit", so that no field shows a cursor.
    for count in (1, 2, 3):
        xdotool("key", "--window", wid, "space")
        wait_for(f"field {count}", lambda: len(fields(window)) == count)
    xdotool("key", "--window", wid, "Tab", "Tab", "Tab", "Tab")
    wait_for('the focus on "Exit"', lambda: focused(window) == "Exit")

    origin_x, origin_y, _, _ = geometry(wid)
    left, _, above, _ = frame_extents(wid)
    blur = []
    for field in fields(window):
        x, y, width, height = extents(field)
        x, y = x - origin_x + left, y - origin_y + above
        blur += ["-region", f"{width - 6}x{height - 6}+{x + 3}+{y + 3}", "-blur", "0x5"]
    shot = wait_for("the window drawn", lambda: drawn(wid))
    subprocess.run(["convert", "png:-", *blur, output], input=shot, check=True)
finally:
    stop_started()
