"""What the end-to-end tests share: the program's texts, starting it,
waiting, the accessibility tree as a screen reader reads it, the
clipboard, the cases of the resize scenario, and the run of the tests with
every started process stopped after each."""

import os
import subprocess
import sys
import time
import traceback

import pyatspi

TITLE = "Password Generator"
POOL = set("abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVXYZ0123456789[]{}()*/,.@$")
LABEL = "Click button,\u00b4\nselect with cursor,\nUse CTRL-C to copy"

started = []


def start(*command, extra_environment=None, **options):
    """Starts `command` (the program, or Wine with it) with Qt's accessibility
    bridge on, as a screen reader has it; it is stopped after the test."""
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       **(extra_environment or {}))
    process = subprocess.Popen(command, env=environment, **options)
    started.append(process)
    return process


def stop_started():
    for process in started:
        if process.poll() is None:
            process.kill()
            process.wait()
    started.clear()


def is_password(text):
    return text is not None and len(text) == 10 and len(set(text)) == 10 and set(text) <= POOL


def wait_for(what, probe, timeout=20.0, seen=None):
    """What `probe` returns once it is true. A timeout says what the probe
    last raised, if anything (the accessibility tree changes under us, so
    a probe may fail on the way), and what `seen` describes then."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found, error = probe(), None
        except Exception as raised:
            found, error = None, raised
        if found:
            return found
        time.sleep(0.1)
    details = [f"the probe last raised {error!r}"] if error else []
    if seen:
        try:
            details.append(seen())
        except Exception as raised:
            details.append(f"what was seen could not be read: {raised!r}")
    raise AssertionError("; ".join([f"timed out waiting for {what}", *details]))


def exit_status(process, timeout=20, seen=None):
    """The program's exit status; a program that does not end is stopped,
    and the failure says what `seen` describes then."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        details = seen() if seen else None
        process.kill()
        raise AssertionError("; ".join(filter(None, ["the program did not end", details])))


def focused(window):
    """The name of the widget with the keyboard focus: a click gives it to a
    button as it presses it."""
    return next((node.name for node in pyatspi.findAllDescendants(
        window, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))), None)


def window_of(process):
    """The program's frame in the accessibility tree."""
    def probe():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid:
                for frame in app:
                    if frame is not None and frame.name == TITLE:
                        return frame
        return None
    return wait_for("the window in the accessibility tree", probe)


def descendants(window, role):
    return pyatspi.findAllDescendants(window, lambda node: node.getRole() == role)


def button(window, caption):
    return wait_for(f'the "{caption}" button', lambda: next(
        (b for b in descendants(window, pyatspi.ROLE_PUSH_BUTTON) if b.name == caption), None))


def fields(window):
    return [f for f in descendants(window, pyatspi.ROLE_TEXT)
            if f.getState().contains(pyatspi.STATE_EDITABLE)
            and f.getState().contains(pyatspi.STATE_SHOWING)]


def text_of(node):
    return node.queryText().getText(0, -1)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def in_view(node):
    """Whether all of a widget's box is inside the box of each of its
    ancestors up to the window: the accessibility tree gives a clipped
    widget's whole box, and the scroll area's box is the part shown."""
    x, y, width, height = extents(node)
    ancestor = node.parent
    while ancestor is not None and ancestor.getRole() != pyatspi.ROLE_APPLICATION:
        ax, ay, aw, ah = extents(ancestor)
        if x < ax or y < ay or x + width > ax + aw or y + height > ay + ah:
            return False
        ancestor = ancestor.parent
    return True


def in_view_above_exit(window):
    """Whether the newest field is shown whole, above "Exit"."""
    newest = fields(window)[-1]
    _, y, _, height = extents(newest)
    return in_view(newest) and y + height <= extents(button(window, "Exit"))[1]


def clipboard(primary=False):
    """The clipboard's text, or with `primary` the primary selection's, from
    the session's display server; None where it holds no text."""
    if os.environ.get("WAYLAND_DISPLAY"):
        command = ["wl-paste", "--no-newline", *(["--primary"] if primary else [])]
    else:
        command = ["xclip", "-selection", "primary" if primary else "clipboard", "-o"]
    copied = subprocess.run(command, capture_output=True, text=True, timeout=5)
    return copied.stdout if copied.returncode == 0 else None


def copy_to_clipboard(text):
    """Puts `text` on the clipboard, as another program would."""
    command = (["wl-copy"] if os.environ.get("WAYLAND_DISPLAY")
               else ["xclip", "-selection", "clipboard", "-i"])
    subprocess.run(command, input=text, text=True, check=True, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def check_the_program_copies_nothing(start_window, press, drag_over, press_exit, seen=None):
    """Another program's copy stays on the clipboard through presses, a
    mouse selection and Exit. The selection reaches the primary selection,
    as in any text field, for a middle click to paste. The steps are the
    desktop's: `start_window()` gives the process and its window; then,
    each given the process and the window, `press` with a count makes that
    field, `drag_over` with a field selects its text and `press_exit`
    presses "Exit"; `seen` describes a program that does not end."""
    other = "copied by another program"
    copy_to_clipboard(other)
    process, window = start_window()
    for count in (1, 2, 3):
        press(process, window, count)
    assert clipboard() == other, "a press changed the clipboard"

    field = fields(window)[1]
    drag_over(process, window, field)
    wait_for("the password in the primary selection",
             lambda: clipboard(primary=True) == text_of(field))
    assert clipboard() == other, "a selection changed the clipboard"

    press_exit(process, window)
    assert exit_status(process, seen=seen and (lambda: seen(process, window))) == 0
    assert clipboard() == other, "Exit changed the clipboard"


# The scenario "each press shows its field, whatever sized the window
# before": someone else sizes the window, after a number of presses, then
# the user presses three times. Each desktop's test gives its way of doing
# each case, or why it leaves one out.
RESIZES = [("untouched", 0), ("widened by 4 px", 0), ("maximised and restored", 0),
           ("made shorter by hand after five fields", 5)]


def resize_cases(ways):
    """(name, presses before, resize) for every case, with the resize from
    `ways`, a mapping of each case's name to a function or, for a case the
    test leaves out, a string that says why."""
    assert set(ways) == {name for name, _ in RESIZES}, f"cases: {sorted(ways)}"
    cases = []
    for name, presses_before in RESIZES:
        if isinstance(ways[name], str):
            print(f"{name}: left out, {ways[name]}")
        else:
            cases.append((name, presses_before, ways[name]))
    return cases


class Skip(Exception):
    """Raised by a test that cannot make its check here, with the reason."""


def run_tests(namespace, chosen, devices=None):
    """Runs every test_ function of `namespace`, or the `chosen` ones, each
    reported as passed, failed or skipped (raising Skip); every process a
    test started is stopped after it. The status is 1 if any failed, and 77
    (skipped) if every one skipped. `devices`,
    a pair of functions, takes the session's input devices before the first
    test and leaves them after the last, as a desktop has them from the
    start."""
    tests = [value for name, value in namespace.items()
             if name.startswith("test_") and (not chosen or name in chosen)]
    if not tests:
        print(f"no such test: {chosen}")
        return 1
    take_devices, leave_devices = devices or (lambda: None, lambda: None)
    take_devices()
    failed = skipped = 0
    try:
        for test in tests:
            try:
                test()
                print(f"PASS {test.__name__}")
            except Skip as reason:
                skipped += 1
                print(f"SKIP {test.__name__}: {reason}")
            except Exception as error:  # report every case, then fail the run
                failed += 1
                print(f"FAIL {test.__name__}: {error!r}")
                traceback.print_exc()
            finally:
                stop_started()
    finally:
        leave_devices()
    print(f"{len(tests) - failed - skipped} passed, {failed} failed, {skipped} skipped")
    sys.stdout.flush()
    return 1 if failed else 77 if skipped == len(tests) else 0
