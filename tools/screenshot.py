"""Inside an X session: starts PROGRAM, presses "New Password" three times
with the keyboard, and writes the framed window to OUTPUT with every
password field blurred. Usage: screenshot.py PROGRAM OUTPUT"""

import os
import subprocess
import sys
import time

import pyatspi

program, output = sys.argv[1:3]
TITLE = "Password Generator"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def frame(pid):
    for _ in range(200):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                for window in app:
                    if window is not None and window.name == TITLE:
                        return window
        time.sleep(0.1)
    raise SystemExit("the window did not appear")


process = subprocess.Popen([program], env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
try:
    window = frame(process.pid)
    wid = run("xdotool", "search", "--sync", "--name", f"^{TITLE}$").split()[0]
    time.sleep(0.5)
    # "New Password" has the focus at start, so Space presses it; then the
    # focus goes to "Exit", so that no field shows a cursor.
    for _ in range(3):
        run("xdotool", "key", "--window", wid, "space")
        time.sleep(0.3)
    run("xdotool", "key", "--window", wid, "Tab", "Tab", "Tab", "Tab")
    time.sleep(0.5)

    fields = pyatspi.findAllDescendants(window, lambda node: node.getRole() == pyatspi.ROLE_TEXT)
    info = run("xwininfo", "-id", wid)
    origin = [int(line.split(":")[1]) for line in info.splitlines()
              if "Absolute upper-left" in line]
    left, _, above, _ = (int(v) for v in run("xprop", "-id", wid, "_NET_FRAME_EXTENTS")
                         .split("=")[1].split(","))
    blur = []
    for field in fields:
        box = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = box.x - origin[0] + left, box.y - origin[1] + above
        blur += ["-region", f"{box.width - 6}x{box.height - 6}+{x + 3}+{y + 3}", "-blur", "0x5"]
    shot = subprocess.run(["import", "-silent", "-frame", "-window", wid, "png:-"], check=True,
                          capture_output=True).stdout
    subprocess.run(["convert", "png:-", *blur, output], input=shot, check=True)
finally:
    process.kill()
    process.wait()
