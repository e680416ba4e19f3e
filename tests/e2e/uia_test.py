"""The Windows program as a Windows screen reader (Narrator, NVDA) meets it:
through UI Automation, with the harness's uia-client asking as a screen
reader's client asks, under Wine in an X session of its own. The program
runs through tests/harness/windows_exit_code, so that Exit's code is the
one Windows keeps; Wine traces its UI Automation calls on the program's
standard error, where the announcement of each press shows (Wine 10 takes
it and drops it, as no client hears it), and which the test keeps to
itself. Wine 10 offers no control patterns (Invoke and Value give
E_NOTIMPL), so a button is pressed as a keyboard user presses it: Tab
to it, then the space bar.

Usage: uia_test.py WINE PROGRAM.exe [TEST...] (inside tests/harness/x_session):
every test, or the named ones; UIA_CLIENT names the harness's uia-client.exe,
REPORT_EXIT_CODE its report-exit-code.exe. No password is read or printed:
the client reads no field's text."""

import json
import os
import re
import subprocess
import sys
import threading

from runner import run_tests, start, wait_for
from texts import LABEL, TITLE, is_password

WINE, PROGRAM = sys.argv[1:3]
WINDOWS_EXIT_CODE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness",
                                 "windows_exit_code")
NO_WINDOW = 3  # uia-client's status while there is no window yet


class TracedProgram:
    """The program, started through windows_exit_code with Wine tracing its
    UI Automation calls, and the trace, gathered as it comes."""

    def __init__(self):
        command = "Z:" + os.path.abspath(PROGRAM).replace("/", "\\")
        self.process = start(WINDOWS_EXIT_CODE, WINE, os.environ["REPORT_EXIT_CODE"], command,
                             extra_environment={"WINEDEBUG": "-all,+uiautomation"},
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, process_group=0)
        self.lines = []
        self.reader = threading.Thread(target=self.gather, daemon=True)
        self.reader.start()

    def gather(self):
        for line in self.process.stderr:
            self.lines.append(line.decode(errors="replace"))

    def announcements(self):
        """The texts the program raised UI Automation notifications with."""
        return [quoted_strings(line)[0] for line in list(self.lines)
                if "UiaRaiseNotificationEvent" in line and quoted_strings(line)]

    def exit_code(self, timeout=20):
        """Windows' exit code of the program, once it has ended; the whole
        trace is read by then."""
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s") from None
        self.reader.join(timeout)
        return code


def quoted_strings(line):
    """The strings Wine's trace quotes in `line` (debugstr_w gives L"...",
    debugstr_a "..."), with Wine's escapes undone."""
    return [re.sub(r"\\(.)", lambda escaped: {"n": "\n", "t": "\t", "r": "\r"}.get(
        escaped[1], escaped[1]), text) for text in re.findall(r'L?"((?:[^"\\]|\\.)*)"', line)]


def client(*arguments):
    """uia-client's status and its output's lines, parsed. A client that
    asks while the program is starting can be kept waiting a minute under
    Wine; it is stopped and asked again (see wait_for_tree)."""
    done = subprocess.run([WINE, os.environ["UIA_CLIENT"], *arguments], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=15)
    if done.returncode not in (0, NO_WINDOW):
        raise AssertionError(f"uia-client {' '.join(arguments)} ended with {done.returncode}: "
                             f"{done.stderr.decode(errors='replace').strip()}")
    return done.returncode, [json.loads(line) for line in done.stdout.decode().splitlines()
                             if line.strip()]


class Tree:
    """The window's elements as uia-client gives them, the window first."""

    def __init__(self, elements):
        self.elements = elements

    def named(self):
        """The control type and name of each element a screen reader names,
        in the tree's order, after the window."""
        return [(element["type"], element["name"]) for element in self.elements[1:]
                if element["name"]]

    def focused(self):
        """The names of the elements with the keyboard focus after the
        window, which has it while it is active."""
        return [element["name"] for element in self.elements[1:] if element["focused"]]

    def of_type(self, kind):
        return [element for element in self.elements if element["type"] == kind]

    def button(self, name):
        return next(element for element in self.of_type("button") if element["name"] == name)

    def __str__(self):
        return "; ".join(f"{'  ' * element['depth']}{element['type']} {element['name']!r} "
                         f"id {element['id']!r} at {element['rect']}"
                         f"{' focused' if element['focused'] else ''}"
                         f"{' read-only' if element['read only'] else ''}"
                         for element in self.elements)


def tree():
    """The tree, or None while the window is not there."""
    status, lines = client("tree")
    return Tree(lines) if status == 0 else None


def wait_for_tree(what, probe, timeout=20):
    """The tree once `probe` holds for it, saying what was seen last. The
    first one, of a program starting in a fresh copy of the prefix, is
    given a minute."""
    last = []

    def probed():
        last[:] = [tree()]
        return last[0] if last[0] and probe(last[0]) else None
    return wait_for(what, probed, timeout, seen=lambda: f"the tree: {last[0] if last else None}")


def press(name):
    status, _ = client("press", name)
    assert status == 0, f"no window to press {name!r} in"


def check_fields(seen, count):
    """`count` fields, each an editable text field named for its number,
    with an automation id of its own, between "New Password" and "Exit"."""
    fields = seen.of_type("edit")
    assert [(field["name"], field["read only"]) for field in fields] == \
        [(f"Password {number}", False) for number in range(1, count + 1)], f"the tree: {seen}"
    ids = [field["id"] for field in fields]
    assert all(ids) and len(set(ids)) == count, f"the fields' automation ids: {ids}"
    top = sum(seen.button("New Password")["rect"][1::2])  # its bottom edge
    bottom = seen.button("Exit")["rect"][1]
    for field in fields:
        _, y, _, height = field["rect"]
        assert top <= y and y + height <= bottom, f"{field['name']} at {field['rect']}, " \
            f"between {top} and {bottom}"


def has_fields(count):
    return lambda seen: len(seen.of_type("edit")) == count


def check_ends_with_exit_code_0(program):
    code = program.exit_code()
    assert code == 0, f"the program ended with exit code {code}"


def test_the_window_reads_as_its_label_and_two_buttons_with_the_focus_on_new_password():
    program = TracedProgram()
    seen = wait_for_tree("the window", lambda seen: True, timeout=60)
    window = seen.elements[0]
    assert (window["type"], window["name"]) == ("window", TITLE), f"the tree: {seen}"
    assert seen.named() == [("text", LABEL), ("button", "New Password"), ("button", "Exit")], \
        f"the tree: {seen}"
    assert seen.focused() == ["New Password"], f"the tree: {seen}"
    press("Exit")
    check_ends_with_exit_code_0(program)


def test_each_press_adds_a_named_editable_field_and_is_announced():
    program = TracedProgram()
    wait_for_tree("the window", lambda seen: True, timeout=60)
    presses = 3
    for count in range(1, presses + 1):
        press("New Password")
        seen = wait_for_tree(f"field {count}", has_fields(count))
        check_fields(seen, count)
        # The new field takes no focus: the pressed button keeps it.
        assert seen.focused() == ["New Password"], f"the tree: {seen}"
        wanted = [f"Password {number} added" for number in range(1, count + 1)]
        wait_for(f"the announcement of field {count}", lambda: program.announcements() == wanted,
                 seen=lambda: f"announced: {program.announcements()}")
    press("Exit")
    check_ends_with_exit_code_0(program)
    assert program.lines, "Wine traced no UI Automation call of the program's"
    # The trace is the program's standard error: no password may be in it.
    assert not any(is_password(text) for line in program.lines for text in quoted_strings(line)), \
        "a password is in Wine's trace of the program"


def main():
    return run_tests(globals(), sys.argv[3:])


if __name__ == "__main__":
    sys.exit(main())
