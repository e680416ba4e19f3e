"""The program as a user meets it: the real binary in a real X session,
read the way a screen reader reads it (AT-SPI), driven by real pointer and
keyboard events (xdotool), copying through the real clipboard (xclip).

Usage: e2e_test.py PROGRAM   (inside x_session). Passwords are compared,
never printed."""

import os
import traceback
import subprocess
import sys
import time

import pyatspi

PROGRAM = os.path.abspath(sys.argv[1])
TITLE = "Password Generator"
POOL = set("abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVXYZ0123456789[]{}()*/,.@$")
LABEL = "Click button,\u00b4\nselect with cursor,\nUse CTRL-C to copy"


def wait_for(what, probe, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # the accessibility tree changes under us
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


started = []


def start(*arguments):
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([PROGRAM, *arguments], env=environment)
    started.append(process)
    return process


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


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True)


def click(node):
    x, y, w, h = extents(node)
    xdotool("mousemove", "--sync", x + w // 2, y + h // 2, "click", "1")


def exit_status(process, timeout=20):
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        raise AssertionError("the program did not end")


def test_window_shows_label_and_buttons():
    process = start()
    window = window_of(process)
    labels = [node.name for node in descendants(window, pyatspi.ROLE_LABEL)]
    assert labels == [LABEL], f"labels: {labels!r}"
    button(window, "New Password")
    button(window, "Exit")
    assert fields(window) == [], "a field exists before any press"
    subprocess.run(["xdotool", "search", "--sync", "--name", f"^{TITLE}$"], check=True,
                   stdout=subprocess.DEVNULL, timeout=20)
    click(button(window, "Exit"))
    assert exit_status(process) == 0


def test_press_select_copy_and_exit():
    process = start()
    window = window_of(process)
    for count in (1, 2, 3):
        click(button(window, "New Password"))
        wait_for(f"field {count}", lambda: len(fields(window)) == count)
    names = [field.name for field in fields(window)]
    assert names == ["Password 1", "Password 2", "Password 3"], f"names: {names!r}"

    # Select the second password by dragging over it, then copy it.
    field = fields(window)[1]
    password = text_of(field)
    assert len(password) == 10 and set(password) <= POOL and len(set(password)) == 10
    x, y, w, h = extents(field)
    xdotool("mousemove", "--sync", x + 4, y + h // 2, "mousedown", "1")
    xdotool("mousemove", "--sync", x + w - 4, y + h // 2, "mouseup", "1")
    xdotool("key", "ctrl+c")

    def clipboard():
        copied = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                                text=True, timeout=5)
        return copied.returncode == 0 and copied.stdout == password
    wait_for("the password on the clipboard", clipboard, timeout=5)

    click(button(window, "Exit"))
    assert exit_status(process) == 0


def test_closing_through_the_window_manager_ends_with_success():
    process = start()
    window = window_of(process)
    click(button(window, "New Password"))
    wait_for("a field", lambda: len(fields(window)) == 1)
    subprocess.run(["wmctrl", "-c", TITLE], check=True)
    assert exit_status(process) == 0


def test_command_line_is_ignored():
    # Qt would obey -platform offscreen and show nothing on the X display.
    process = start("-platform", "offscreen", "-reverse", "--help")
    subprocess.run(["xdotool", "search", "--sync", "--name", f"^{TITLE}$"], check=True,
                   stdout=subprocess.DEVNULL, timeout=20)
    click(button(window_of(process), "Exit"))
    assert exit_status(process) == 0


def test_without_a_display_the_program_says_why_and_fails():
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    result = subprocess.run([PROGRAM], env=environment, capture_output=True, text=True,
                            timeout=20)
    assert result.returncode == 1, f"status {result.returncode}"
    lines = result.stderr.strip().splitlines()
    assert lines == ["Password Generator cannot open its window: could not connect to display"], \
        f"stderr: {result.stderr!r}"


def main():
    tests = [value for name, value in globals().items() if name.startswith("test_")]
    failed = 0
    for test in tests:
        try:
            test()
            print(f"PASS {test.__name__}")
        except Exception as error:  # report every case, then fail the run
            failed += 1
            print(f"FAIL {test.__name__}: {error!r}")
            traceback.print_exc()
        finally:
            for process in started:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            started.clear()
    print(f"{len(tests) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
