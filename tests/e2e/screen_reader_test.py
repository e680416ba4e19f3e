"""The program as a blind user meets it: Debian's screen reader, Orca, in
an X session of its own, with what it speaks read from its debug log (the
speech itself goes nowhere). Keyboard only: three presses of Space on "New
Password", Tab to the first field, Ctrl+C, Tab on to "Exit" and Space.

Usage: screen_reader_test.py PROGRAM   (inside tests/harness/x_session). Orca's log
holds the passwords it spoke, so it is kept in memory where there is a
tmpfs (/dev/shm) and deleted with the test; passwords are compared, never
printed."""

import os
import re
import subprocess
import sys
import tempfile

from accessibility import fields, text_of, window_of
from clipboard import clipboard
from runner import Skip, check_ends_with_success, run_tests, start, started, wait_for
from texts import LABEL, TITLE
from x_windows import xdotool

PROGRAM = os.path.abspath(sys.argv[1])


def read(log):
    with open(log, encoding="utf-8", errors="replace") as file:
        return file.read()


def spoken(log):
    """Every utterance in Orca's log so far, its lines joined by spaces."""
    return [" ".join(utterance.split())
            for utterance in re.findall(r"SPEECH OUTPUT: '(.*?)'\s*\{", read(log), re.DOTALL)]


# Orca writes its debug log in blocks of 8 KiB; opened line-buffered, the log
# shows each utterance as it is spoken.
LINE_BUFFERED_ORCA = """
import builtins, runpy, sys
log = sys.argv[sys.argv.index("--debug-file") + 1]
plain_open = builtins.open
def line_buffered_log(file, mode="r", *arguments, **options):
    if file == log and "w" in mode:
        return plain_open(file, mode, 1, *arguments, **options)
    return plain_open(file, mode, *arguments, **options)
builtins.open = line_buffered_log
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


def said(log, *words):
    """Whether one utterance so far holds all of `words`."""
    return any(all(word in utterance for word in words) for utterance in spoken(log))


# Orca stops every other Orca of the same user (--replace), or refuses to
# start beside one, the user's own screen reader included. In a PID
# namespace of its own it sees no process but its own; when it ends, the
# namespace goes with it, and whatever Orca started there. None can be made
# in a chroot.
ALONE = ["unshare", "--user", "--map-current-user", "--pid", "--fork", "--kill-child",
         "--mount-proc"]


def make_sure_it_can_be_alone():
    tried = subprocess.run([*ALONE, "true"], capture_output=True, text=True)
    if tried.returncode != 0:
        raise Skip(f"Orca cannot be given a PID namespace of its own here "
                   f"({tried.stderr.strip()}), and beside the user's own screen reader it "
                   "would stop it or refuse to start")


def start_orca(folder):
    log = os.path.join(folder, "orca.log")
    orca = subprocess.Popen([*ALONE, sys.executable, "-c", LINE_BUFFERED_ORCA,
                             "--user-prefs", os.path.join(folder, "prefs"), "--debug-file", log],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started.append(orca)
    # Orca says "Screen reader on." before it listens to programs; its last
    # line before it listens is "Starting ATSPI registry" (Orca 43) or
    # "Starting Atspi main event loop" (48). A program that starts earlier
    # goes unheard.
    wait_for("Orca to listen",
             lambda: os.path.exists(log) and "orca: starting atspi" in read(log).lower())
    return log


def key(name):
    xdotool("key", name)


def another_orca():
    """A process named orca of the same user, as the user's own screen
    reader is, which the test's Orca must leave alone."""
    other = subprocess.Popen([sys.executable, "-c", "import ctypes, time; ctypes.CDLL(None).prctl("
                              "15, b'orca', 0, 0, 0); time.sleep(600)"])  # PR_SET_NAME
    started.append(other)
    wait_for("the other Orca named", lambda: open(f"/proc/{other.pid}/comm").read() == "orca\n")
    return other


def test_a_screen_reader_user_hears_the_window_and_each_press_and_copies_a_password():
    make_sure_it_can_be_alone()
    other = another_orca()
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=shm) as folder:
        log = start_orca(folder)
        process = start(PROGRAM)
        window = window_of(process)
        # "New Password" has the focus from the start. Orca 43 calls it a
        # push button, Orca 48 a button.
        wait_for('"New Password" spoken', lambda: said(log, "New Password", "button"))
        instructions = " ".join(LABEL.split())
        try:
            wait_for("the instructions", lambda: said(log, instructions))
        except AssertionError:
            raise AssertionError("the instructions were not spoken at the start; "
                                 f"Orca said {spoken(log)!r}") from None
        assert said(log, TITLE), f"the title was not spoken; Orca said {spoken(log)!r}"

        for count in (1, 2, 3):
            heard = len(spoken(log))
            key("space")
            wait_for(f"field {count}", lambda: len(fields(window)) == count)
            wait_for(f'"Password {count} added" spoken',
                     lambda: any(f"Password {count} added" in utterance
                                 for utterance in spoken(log)[heard:]))

        # Tab reaches the first field, whose text Qt selects; Ctrl+C copies it.
        password = text_of(fields(window)[0])
        key("Tab")
        wait_for("the password spoken whole", lambda: any(
            password in words or f"{password}." in words
            for words in map(str.split, spoken(log))))
        key("ctrl+c")
        wait_for("the password on the clipboard", lambda: clipboard() == password)

        for _ in range(3):  # past the other two fields to "Exit"
            key("Tab")
        wait_for('"Exit" spoken', lambda: said(log, "Exit", "button"))
        key("space")
        check_ends_with_success(process)
    assert other.poll() is None, f"the other Orca was stopped ({other.returncode})"


def main():
    return run_tests(globals(), sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
