"""Runs a command while a stand-in for a screen reader listens, as Orca
does, for every text a program's widgets insert (AT-SPI's
object:text-changed:insert, which makes Qt's bridge send those events),
reading each as it comes. Its status is the command's; it fails if the
command ended 0 and no text was heard, for then no bridge spoke. It keeps
nothing it hears and prints only how many texts it heard."""

import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

heard = 0


def on_text_inserted(event):
    global heard
    heard += len(event.any_data) > 0


def main(command):
    # Registered before the command starts, so its bridge finds the
    # listener among the registry's first answer.
    pyatspi.Registry.registerEventListener(on_text_inserted, "object:text-changed:insert")
    process = subprocess.Popen(command)
    codes = []

    # GLib reaps the command, and gives its status here.
    def ended(pid, wait_status):
        codes.append(os.waitstatus_to_exitcode(wait_status))
        pyatspi.Registry.stop()
    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, process.pid, ended)
    pyatspi.Registry.start()
    code, = codes
    code = 128 - code if code < 0 else code  # killed by a signal, as a shell says it
    print(f"text_listener: heard {heard} inserted texts")
    if code == 0 and heard == 0:
        print("text_listener: the command ended 0, but no text was heard from it", file=sys.stderr)
        return 1
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
