"""The X window helpers of the tests on X (openbox, Wine, KDE and GNOME on
X11) and of the screenshot: xdotool, and a window's place, size and frame
as xwininfo and xprop give them, by its X id."""

import subprocess
import time

from runner import wait_for
from texts import TITLE


def run(*command, timeout=30):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          timeout=timeout).stdout


def xdotool(*arguments):
    return run("xdotool", *map(str, arguments))


def geometry(wid):
    """A window's place and size on the X screen: x, y, width, height."""
    value = {line.split(":")[0].strip(): line.split(":")[1].strip()
             for line in run("xwininfo", "-id", wid).splitlines() if ":" in line}
    return tuple(int(value[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))


def map_state(wid):
    """IsViewable, IsUnMapped or IsUnviewable (mapped in an unmapped parent)."""
    return next((line.split(":")[1].strip() for line in run("xwininfo", "-id", wid).splitlines()
                 if "Map State:" in line), None)


def size(wid):
    return geometry(wid)[2:]


def screen_size():
    """The X screen's width and height."""
    info = run("xwininfo", "-root").splitlines()
    return tuple(int(next(line for line in info if f"{key}:" in line).split()[1])
                 for key in ("Width", "Height"))


def screen_height():
    return screen_size()[1]


def xprop(wid, *names):
    """What xprop says of the named properties of a window, which may be gone."""
    return subprocess.run(["xprop", "-id", wid, *names], capture_output=True, text=True).stdout


def properties(wid, *names):
    """The values of the named properties a window has."""
    return {line.split("(")[0]: line.split("=", 1)[1].strip()
            for line in xprop(wid, *names).splitlines() if "=" in line}


def frame_extents(wid):
    """The window manager's borders around the window: left, right, top, bottom."""
    return tuple(int(part) for part in properties(wid, "_NET_FRAME_EXTENTS")
                 ["_NET_FRAME_EXTENTS"].split(","))


def frame_of(wid):
    """The window's outer frame, decorations included, as (top, bottom)."""
    _, y, _, height = geometry(wid)
    _, _, above, below = frame_extents(wid)
    return y - above, y + height + below


def titled_windows(process=None, only_visible=False):
    """The ids of the windows with the program's title: those of `process`
    (by _NET_WM_PID), or of anyone."""
    # --all: xdotool takes a window that meets any one condition otherwise.
    by_pid = ["--all", "--pid", str(process.pid)] if process else []
    visible = ["--onlyvisible"] if only_visible else []
    return subprocess.run(["xdotool", "search", *visible, *by_pid, "--name", f"^{TITLE}$"],
                          capture_output=True, text=True).stdout.split()


def is_message(wid):
    """Whether the window is the failure message, which has the main
    window's title and is transient for it."""
    return "WM_TRANSIENT_FOR(WINDOW)" in xprop(wid, "WM_TRANSIENT_FOR")


def main_window_id(process=None):
    return wait_for("the main window", lambda: next(
        (wid for wid in titled_windows(process) if not is_message(wid)), None))


def message_window_ids(process):
    return [wid for wid in titled_windows(process) if is_message(wid)]


def check_one_failure_message(press, messages):
    """Presses while the failure message is shown keep that one message:
    after the first press the user drags it off the window and presses
    again, twice. `press()` presses "New Password", and `messages()` gives
    the ids of the message windows."""
    press()
    box = wait_for("the failure message", messages)[0]
    xdotool("windowmove", "--sync", box, 700, 600)
    for _ in range(2):
        press()
    # A second message, if a press made one, is an absence that cannot be
    # waited for: it would be shown well within this time.
    time.sleep(1)
    boxes = messages()
    assert boxes == [box], f"{len(boxes)} messages"
