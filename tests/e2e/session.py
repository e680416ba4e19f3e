"""What the end-to-end tests share: the program's texts, starting it,
waiting, the accessibility tree as a screen reader reads it, the user's
steps (a click, a drag, a press of "New Password") on any desktop, the
clipboard, and the run of the tests with every started process stopped
after each. A desktop is one adapter
(desktops.py's Desktop), which answers what the steps ask of its window
system."""

import faulthandler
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
    """What `probe` returns once it is true. A timeout says how long it
    waited, what the probe last raised, if anything (the accessibility tree
    changes under us, so a probe may fail on the way), and what `seen`
    describes then."""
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
    raise AssertionError("; ".join([f"timed out after {timeout:g} s waiting for {what}",
                                    *details]))


def exit_status(process, timeout=20, seen=None):
    """The program's exit status; a program that does not end is stopped,
    and the failure says what `seen` describes then, or why it could not
    (a window on its way out may be gone from the accessibility tree)."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        try:
            details = seen() if seen else None
        except Exception as raised:
            details = f"what was seen could not be read: {raised!r}"
        process.kill()
        raise AssertionError("; ".join(filter(None, [f"the program did not end within {timeout} s",
                                                     details])))


def focused(window):
    """The name of the widget with the keyboard focus: a click gives it to a
    button as it presses it."""
    return next((node.name for node in pyatspi.findAllDescendants(
        window, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))), None)


def titled_frames(process):
    """The frames of `process` in the accessibility tree that bear the
    program's title: its window, and its message if one is shown."""
    return [frame for app in pyatspi.Registry.getDesktop(0)
            if app is not None and app.get_process_id() == process.pid
            for frame in app if frame is not None and frame.name == TITLE]


def window_of(process):
    """The program's frame in the accessibility tree."""
    return wait_for("the window in the accessibility tree",
                    lambda: next(iter(titled_frames(process)), None))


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


# The user's steps, on any desktop.

class KeyCodes:
    """A keyboard that takes Linux's key codes, key(code, pressed)."""

    def copy(self):
        for code, pressed in ((29, True), (46, True), (46, False), (29, False)):  # Ctrl, C
            self.key(code, pressed)


class InputProgram(KeyCodes):
    """A mouse, or a mouse and a keyboard, made by one of the harness's
    input programs: each line it takes is one event (move X Y, button 1|0,
    key CODE 1|0), answered once the compositor has taken it in."""

    def __init__(self, *command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        assert self.process.stdout.readline() == "done\n", f"{self.process.args[0]} stopped"

    def move(self, x, y):
        self.send(f"move {x} {y}")

    def button(self, pressed):
        self.send(f"button {int(pressed)}")

    def key(self, code, pressed):
        self.send(f"key {code} {int(pressed)}")

    def stop(self):
        self.process.kill()
        self.process.wait()


def drag(mouse, start, end, steps=10):
    """A left-button drag from `start` to `end` in `steps` moves, as a hand
    makes it; one that ends where it starts is a click."""
    mouse.move(*start)
    mouse.button(True)
    if end != start:
        for step in range(1, steps + 1):
            mouse.move(start[0] + (end[0] - start[0]) * step // steps,
                       start[1] + (end[1] - start[1]) * step // steps)
    mouse.button(False)


def aim(desktop, process, window, node):
    """Where `node` is on the screen, once the window system shows the
    window where and as large as the program has it. Until then the
    program's boxes are ahead of the screen: just after a press that made
    the window larger, a click at the program's "New Password" lands beside
    what is shown."""
    wait_for("the window settled", lambda: desktop.settled(process, window),
             seen=lambda: desktop.seen(process, window))
    return desktop.on_screen(process, node)


def click(desktop, process, window, node):
    """Clicks the middle of `node`; gives back where."""
    x, y, width, height = aim(desktop, process, window, node)
    centre = (x + width // 2, y + height // 2)
    drag(desktop.mouse, centre, centre)
    return centre


def drag_over(desktop, process, window, field):
    """Selects a field's text with the mouse, from just inside its left edge
    to past its text."""
    x, y, width, height = aim(desktop, process, window, field)
    drag(desktop.mouse, (x + 3, y + height // 2), (x + width - 3, y + height // 2))


def copy_by_hand(desktop, process, window, field):
    """Selects a field's password with the mouse and copies it with Ctrl+C;
    it is then on the clipboard."""
    password = text_of(field)
    assert is_password(password)
    drag_over(desktop, process, window, field)
    desktop.keyboard.copy()
    wait_for("the password on the clipboard", lambda: clipboard() == password,
             seen=lambda: what_was_copied(window, field, password))


def what_was_copied(window, field, password):
    """What the clipboard and the field hold, without the password itself."""
    copied = clipboard()
    held = "no text" if copied is None else "the password" if copied == password else "another text"
    text = field.queryText()
    selections = [text.getSelection(i) for i in range(text.getNSelections())]
    return (f"the clipboard holds {held}, the field "
            f"{'its password' if text_of(field) == password else 'another text'} with the "
            f"selections {selections} of its {len(password)} characters, and the focus is on "
            f"{focused(window)!r}")


def press(desktop, process, window, count):
    """Clicks "New Password", which makes field `count`."""
    centre = click(desktop, process, window, button(window, "New Password"))
    wait_for(f"field {count}", lambda: len(fields(window)) == count,
             seen=lambda: f"the press went to {centre}; {desktop.seen(process, window)}, with "
                          f"{len(fields(window))} fields")


def press_exit(desktop, process, window):
    click(desktop, process, window, button(window, "Exit"))
    assert exit_status(process, seen=lambda: desktop.seen(process, window)) == 0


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


def check_the_program_copies_nothing(desktop):
    """Another program's copy stays on the clipboard through presses, a
    mouse selection and Exit. The selection reaches the primary selection,
    as in any text field, for a middle click to paste."""
    other = "copied by another program"
    copy_to_clipboard(other)
    process, window = desktop.start_window()
    for count in (1, 2, 3):
        press(desktop, process, window, count)
    assert clipboard() == other, "a press changed the clipboard"

    field = fields(window)[1]
    drag_over(desktop, process, window, field)
    wait_for("the password in the primary selection",
             lambda: clipboard(primary=True) == text_of(field))
    assert clipboard() == other, "a selection changed the clipboard"

    press_exit(desktop, process, window)
    assert clipboard() == other, "Exit changed the clipboard"


class Skip(Exception):
    """Raised by a test that cannot make its check here, with the reason."""


def run_tests(namespace, chosen, devices=None):
    """Runs every test_ function of `namespace`, or the `chosen` ones, each
    reported as passed, failed or skipped (raising Skip); every process a
    test started is stopped after it. The status is 1 if any failed or a
    chosen name is no test's, and 77 (skipped) if every one skipped. `devices`,
    a pair of functions, takes the session's input devices before the first
    test and leaves them after the last, as a desktop has them from the
    start."""
    known = [name for name in namespace if name.startswith("test_")]
    unknown = [name for name in chosen if name not in known]
    if unknown:
        print(f"no such test: {', '.join(unknown)}; the tests are {', '.join(known)}")
        return 1
    tests = [namespace[name] for name in known if not chosen or name in chosen]
    # ctest stops a session test after 300 s (tests/e2e/CMakeLists.txt), and
    # says nothing of where it was: shortly before, every thread's stack.
    faulthandler.dump_traceback_later(285, exit=True)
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
