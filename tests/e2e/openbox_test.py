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

from desktops import Openbox
from resizes import presses_after, resize_cases
from accessibility import button, descendants, extents, fields, titled_frames, window_of
from runner import check_ends_with_success, run_tests, start, wait_for
from steps import (check_a_window_at_the_left_edge_stays_on_the_screen,
                   check_the_program_copies_nothing,
                   check_three_clicks_at_one_spot_give_three_fields, click, copy_by_hand, press,
                   press_exit)
from texts import LABEL, TITLE
from x_windows import (check_one_failure_message, frame_of, main_window_id, message_window_ids,
                       screen_height, xdotool)

desktop = Openbox(os.path.abspath(sys.argv[1]))


def showing_scroll_bars(window):
    return [bar for bar in descendants(window, pyatspi.ROLE_SCROLL_BAR)
            if bar.getState().contains(pyatspi.STATE_SHOWING)]


def test_window_shows_label_and_buttons():
    process, window = desktop.start_window()
    labels = [node.name for node in descendants(window, pyatspi.ROLE_LABEL)]
    assert labels == [LABEL], f"labels: {labels!r}"
    button(window, "New Password")
    button(window, "Exit")
    assert fields(window) == [], "a field exists before any press"
    xdotool("search", "--sync", "--name", f"^{TITLE}$")
    press_exit(desktop, process, window)


def test_press_select_copy_and_exit():
    process, window = desktop.start_window()
    for count in (1, 2, 3):
        press(desktop, process, window, count)
    names = [field.name for field in fields(window)]
    assert names == ["Password 1", "Password 2", "Password 3"], f"names: {names!r}"

    copy_by_hand(desktop, process, window, fields(window)[1])
    press_exit(desktop, process, window)


def test_the_program_copies_nothing_of_its_own():
    check_the_program_copies_nothing(desktop)


def test_presses_while_a_random_source_failure_is_shown_keep_one_message_and_closing_ends_with_success():
    process, window = desktop.start_window(os.environ["BROKEN_RANDOM_PROGRAM"])
    check_one_failure_message(
        lambda: click(desktop, process, window, button(window, "New Password")),
        lambda: message_window_ids(process))

    wait_for("the failure message", lambda: next(
        (frame for frame in titled_frames(process)
         if any("random source failed" in (label.name or "")
                for label in descendants(frame, pyatspi.ROLE_LABEL))), None))
    assert fields(window) == [], "a field was added"
    desktop.close(process)
    check_ends_with_success(process)


def test_a_column_taller_than_the_screen_scrolls_and_stays_on_screen():
    process, window = desktop.start_window()
    presses = 60
    for count in range(1, presses + 1):
        press(desktop, process, window, count)
    top, bottom = frame_of(main_window_id(process))
    assert 0 <= top and bottom <= screen_height(), f"frame spans {top}..{bottom}"
    assert len(showing_scroll_bars(window)) == 1, \
        f"{len(showing_scroll_bars(window))} scroll bars showing"
    newest = fields(window)[-1]
    assert newest.name == f"Password {presses}", newest.name
    _, field_y, _, field_height = desktop.on_screen(process, newest)
    _, exit_y, _, exit_height = desktop.on_screen(process, button(window, "Exit"))
    assert field_y + field_height <= exit_y and exit_y + exit_height <= bottom
    press_exit(desktop, process, window)


def test_rapid_clicks_keep_the_natural_size():
    # Clicks faster than the window manager answers each resize: none of
    # its answers may count as someone else sizing the window. The first
    # field widens the window, which moves the centred button, so the rapid
    # clicks come after it.
    process, window = desktop.start_window()
    press(desktop, process, window, 1)
    _, _, _, height = extents(window)
    field_height = extents(fields(window)[0])[3]
    click(desktop, process, window, button(window, "New Password"))
    for _ in range(10):
        xdotool("click", "1")
    wait_for("12 fields", lambda: len(fields(window)) == 12)
    # At a fractional scale the window system sizes in steps of more than a
    # pixel, so the window may be a pixel taller than its natural height.
    wait_for("the natural height",
             lambda: extents(window)[3] - (height + 11 * field_height) in (0, 1))
    # Sizes round at a fractional scale: a pixel short, the fields would scroll.
    assert showing_scroll_bars(window) == [], "a scroll bar shows, though every field fits"
    press_exit(desktop, process, window)


def test_three_clicks_at_one_spot_give_three_fields():
    check_three_clicks_at_one_spot_give_three_fields(desktop)


def test_a_window_at_the_left_edge_stays_on_the_screen():
    check_a_window_at_the_left_edge_stays_on_the_screen(desktop)


def test_a_window_near_the_bottom_moves_up_as_it_grows():
    process, window = desktop.start_window()
    wid = main_window_id(process)
    top, bottom = frame_of(wid)
    placed = screen_height() - (bottom - top) - 30
    xdotool("windowmove", "--sync", wid, 40, placed)
    for count in range(1, 11):
        press(desktop, process, window, count)

    def frame_on_screen():
        frame = frame_of(wid)
        return frame if 0 <= frame[0] and frame[1] <= screen_height() else None
    top, _ = wait_for("the whole frame on the screen", frame_on_screen)
    assert top < placed, f"the window did not move up from {placed}"
    press_exit(desktop, process, window)


def test_each_press_shows_its_field_whatever_sized_the_window_before():
    # Someone else sizes the window (the window manager at a request of
    # xdotool's or wmctrl's), then the user presses three times. The
    # untouched window is the control.
    for name, presses_before, resize in resize_cases():
        presses_after(desktop, name, presses_before, resize)


def test_closing_through_the_window_manager_ends_with_success():
    process, window = desktop.start_window()
    press(desktop, process, window, 1)
    desktop.close(process)
    check_ends_with_success(process)


def test_command_line_is_ignored():
    # Qt would obey -platform offscreen and show nothing on the X display,
    # and -reverse, which mirrors the layout: the fields' scroll bar, shown
    # once the window is made shorter than its column, would stand at their
    # left. A program that took --help would print how to use it.
    process = start(desktop.program, "-platform", "offscreen", "-reverse", "--help",
                    stdout=subprocess.PIPE, text=True)
    window = window_of(process)
    xdotool("search", "--sync", "--name", f"^{TITLE}$")
    for count in range(1, 6):
        press(desktop, process, window, count)
    desktop.make_shorter(process, window, 3 * extents(fields(window)[0])[3])
    bar = wait_for("the fields' scroll bar", lambda: next(iter(showing_scroll_bars(window)), None))
    field_x, _, field_width, _ = extents(fields(window)[0])
    assert extents(bar)[0] >= field_x + field_width, \
        f"the scroll bar at x {extents(bar)[0]} is not right of the fields at {field_x}: mirrored"
    press_exit(desktop, process, window)
    printed = process.stdout.read()
    assert printed == "", f"the program printed {printed!r}"


def test_without_a_display_the_program_says_why_and_fails():
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                                  "QT_QPA_PLATFORM")}
    result = subprocess.run([desktop.program], env=environment, capture_output=True, text=True,
                            timeout=20)
    assert result.returncode == 1, f"status {result.returncode}"
    lines = result.stderr.strip().splitlines()
    assert lines == ["Password Generator cannot open its window: could not connect to display"], \
        f"stderr: {result.stderr!r}"


def main():
    return run_tests(globals(), sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
