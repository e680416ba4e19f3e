"""The program as a user meets it: the real binary in a real X session with
openbox, read the way a screen reader reads it (AT-SPI), driven by real pointer and
keyboard events (xdotool), copying through the real clipboard (xclip).

Usage: openbox_test.py PROGRAM [TEST...]   (inside tests/harness/x_session): every test, or
the named ones; BROKEN_RANDOM_PROGRAM names the program built with a random
source that fails. Passwords are compared, never printed."""

import os
import subprocess
import sys

import pyatspi

from session import (LABEL, TITLE, button, check_the_program_copies_nothing, clipboard,
                     descendants, exit_status, extents, fields, in_view_above_exit, is_password,
                     resize_cases, run_tests, start, text_of, wait_for, window_of)
from x_windows import (check_one_failure_message, frame_of, geometry, made_shorter, main_window_id,
                       maximised_and_restored, message_window_ids, run, screen_height, size,
                       widened, xdotool)

PROGRAM = os.path.abspath(sys.argv[1])


# At a scale factor, Qt 6.4 gives places in the accessibility tree in its
# own scaled pixels.
SCALE = float(os.environ.get("QT_SCALE_FACTOR", "1"))


def settled(frame):
    """The X server has the window where and as large as the program has
    it (to a pixel's rounding at a scale). Until then the program's boxes
    are ahead of the screen: just after a press that widened the window, a
    click at the program's "New Password" lands beside the window."""
    shown, ours = geometry(main_window_id()), extents(frame)
    return all(abs(x - value * SCALE) <= 1.5 for x, value in zip(shown, ours))


def what_x_shows(frame):
    return (f"X has the window at {geometry(main_window_id())}, the program at "
            f"{extents(frame)} at scale {SCALE}")


def on_screen(node):
    """A widget's place in the screen's pixels, as xdotool and xwininfo take
    them, once the window is shown where the program has it."""
    frame = node
    while frame.parent.getRole() != pyatspi.ROLE_APPLICATION:
        frame = frame.parent
    wait_for("the window settled", lambda: settled(frame), seen=lambda: what_x_shows(frame))
    return tuple(round(value * SCALE) for value in extents(node))


def click(node):
    """Clicks the middle of `node`; gives back where."""
    # No --sync: it waits for the pointer to move, and when it is already
    # there it waits in vain. The X server keeps the move before the click.
    x, y, w, h = on_screen(node)
    xdotool("mousemove", x + w // 2, y + h // 2, "click", "1")
    return x + w // 2, y + h // 2


def press(window, count):
    """Clicks "New Password", which makes field `count`."""
    aimed = click(button(window, "New Password"))
    wait_for(f"field {count}", lambda: len(fields(window)) == count,
             seen=lambda: f"the press went to {aimed}; {what_x_shows(window)}, with "
                          f"{len(fields(window))} fields")


def start_window():
    process = start(PROGRAM)
    return process, window_of(process)


def exit_by_button(process, window):
    click(button(window, "Exit"))
    assert exit_status(process) == 0


def test_window_shows_label_and_buttons():
    process, window = start_window()
    labels = [node.name for node in descendants(window, pyatspi.ROLE_LABEL)]
    assert labels == [LABEL], f"labels: {labels!r}"
    button(window, "New Password")
    button(window, "Exit")
    assert fields(window) == [], "a field exists before any press"
    xdotool("search", "--sync", "--name", f"^{TITLE}$")
    exit_by_button(process, window)


def test_press_select_copy_and_exit():
    process, window = start_window()
    for count in (1, 2, 3):
        press(window, count)
    names = [field.name for field in fields(window)]
    assert names == ["Password 1", "Password 2", "Password 3"], f"names: {names!r}"

    # Select the second password by dragging over it, then copy it.
    field = fields(window)[1]
    password = text_of(field)
    assert is_password(password)
    drag_over(field)
    xdotool("key", "ctrl+c")
    wait_for("the password on the clipboard", lambda: clipboard() == password)

    exit_by_button(process, window)


def drag_over(field):
    x, y, w, h = on_screen(field)
    xdotool("mousemove", x + 4, y + h // 2, "mousedown", "1")
    xdotool("mousemove", x + w - 4, y + h // 2, "mouseup", "1")


def test_the_program_copies_nothing_of_its_own():
    check_the_program_copies_nothing(
        start_window, lambda _, window, count: press(window, count),
        lambda _, window, field: drag_over(field),
        lambda _, window: click(button(window, "Exit")))


def test_presses_while_a_random_source_failure_is_shown_keep_one_message_and_closing_ends_with_success():
    process = start(os.environ["BROKEN_RANDOM_PROGRAM"])
    window = window_of(process)
    check_one_failure_message(lambda: click(button(window, "New Password")),
                              lambda: message_window_ids(process))

    def message():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid:
                for frame in app:
                    if frame is not None and frame.name == TITLE and any(
                            "random source failed" in (label.name or "")
                            for label in descendants(frame, pyatspi.ROLE_LABEL)):
                        return frame
        return None
    wait_for("the failure message", message)
    assert fields(window) == [], "a field was added"
    run("wmctrl", "-i", "-c", main_window_id(process))
    assert exit_status(process) == 0


def test_a_column_taller_than_the_screen_scrolls_and_stays_on_screen():
    process, window = start_window()
    presses = 60
    for count in range(1, presses + 1):
        press(window, count)
    top, bottom = frame_of(main_window_id())
    assert 0 <= top and bottom <= screen_height(), f"frame spans {top}..{bottom}"
    bars = [bar for bar in descendants(window, pyatspi.ROLE_SCROLL_BAR)
            if bar.getState().contains(pyatspi.STATE_SHOWING)]
    assert len(bars) == 1, f"{len(bars)} scroll bars showing"
    newest = fields(window)[-1]
    assert newest.name == f"Password {presses}", newest.name
    _, field_y, _, field_height = on_screen(newest)
    _, exit_y, _, exit_height = on_screen(button(window, "Exit"))
    assert field_y + field_height <= exit_y and exit_y + exit_height <= bottom
    exit_by_button(process, window)


def test_rapid_clicks_keep_the_natural_size():
    # Clicks faster than the window manager answers each resize: none of
    # its answers may count as someone else sizing the window. The first
    # field widens the window, which moves the centred button, so the rapid
    # clicks come after it.
    process, window = start_window()
    click(button(window, "New Password"))
    wait_for("a field", lambda: len(fields(window)) == 1)
    _, _, _, height = extents(window)
    field_height = extents(fields(window)[0])[3]
    click(button(window, "New Password"))
    for _ in range(10):
        xdotool("click", "1")
    wait_for("12 fields", lambda: len(fields(window)) == 12)
    # At a fractional scale the window system sizes in steps of more than a
    # pixel, so the window may be a pixel taller than its natural height.
    wait_for("the natural height",
             lambda: extents(window)[3] - (height + 11 * field_height) in (0, 1))
    # Sizes round at a fractional scale: a pixel short, the fields would scroll.
    bars = [bar for bar in descendants(window, pyatspi.ROLE_SCROLL_BAR)
            if bar.getState().contains(pyatspi.STATE_SHOWING)]
    assert bars == [], "a scroll bar shows, though every field fits"
    exit_by_button(process, window)


def test_a_window_near_the_bottom_moves_up_as_it_grows():
    process, window = start_window()
    top, bottom = frame_of(main_window_id())
    placed = screen_height() - (bottom - top) - 30
    xdotool("windowmove", "--sync", main_window_id(), 40, placed)
    for count in range(1, 11):
        press(window, count)

    def frame_on_screen():
        frame = frame_of(main_window_id())
        return frame if 0 <= frame[0] and frame[1] <= screen_height() else None
    top, _ = wait_for("the whole frame on the screen", frame_on_screen)
    assert top < placed, f"the window did not move up from {placed}"
    exit_by_button(process, window)


def test_each_press_shows_its_field_whatever_sized_the_window_before():
    # Someone else sizes the window (the window manager at a request of
    # xdotool's or wmctrl's), then the user presses three times: each new
    # field must be shown whole, inside the field area and above Exit. The
    # untouched window is the control.
    def made_shorter_by_three_fields(wid, window):
        made_shorter(wid, 3 * on_screen(fields(window)[0])[3])
    for name, presses_before, resize in resize_cases({
            "untouched": lambda wid, window: None,
            "widened by 4 px": lambda wid, window: widened(wid),
            "maximised and restored": lambda wid, window: maximised_and_restored(wid),
            "made shorter by hand after five fields": made_shorter_by_three_fields}):
        process, window = start_window()
        for count in range(1, presses_before + 1):
            press(window, count)
        wid = main_window_id()
        resize(wid, window)
        given = size(wid)
        for count in range(presses_before + 1, presses_before + 4):
            press(window, count)
            wait_for(f"{name}: field {count} in view above Exit",
                     lambda: in_view_above_exit(window))
        width, height = size(wid)
        print(f"{name}: given {given[0]}x{given[1]}, after the presses {width}x{height}")
        assert width >= given[0], f"{name}: narrower than given"
        exit_by_button(process, window)


def test_closing_through_the_window_manager_ends_with_success():
    process, window = start_window()
    click(button(window, "New Password"))
    wait_for("a field", lambda: len(fields(window)) == 1)
    run("wmctrl", "-c", TITLE)
    assert exit_status(process) == 0


def test_command_line_is_ignored():
    # Qt would obey -platform offscreen and show nothing on the X display.
    process = start(PROGRAM, "-platform", "offscreen", "-reverse", "--help")
    xdotool("search", "--sync", "--name", f"^{TITLE}$")
    click(button(window_of(process), "Exit"))
    assert exit_status(process) == 0


def test_without_a_display_the_program_says_why_and_fails():
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                                  "QT_QPA_PLATFORM")}
    result = subprocess.run([PROGRAM], env=environment, capture_output=True, text=True,
                            timeout=20)
    assert result.returncode == 1, f"status {result.returncode}"
    lines = result.stderr.strip().splitlines()
    assert lines == ["Password Generator cannot open its window: could not connect to display"], \
        f"stderr: {result.stderr!r}"


def main():
    return run_tests(globals(), sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
