"""The program on native Wayland as a user meets it: the real binary on
Qt's wayland platform under a headless sway, read the way a screen reader
reads it (AT-SPI), driven from the keyboard with wtype and with the mouse
through the harness's virtual-pointer (a headless sway has no devices of
its own), copying through the real clipboard (wl-paste). On Wayland AT-SPI
gives positions within the window; sway tells where the window is.

Usage: sway_test.py PROGRAM VIRTUAL_POINTER [TEST...]
(inside tests/harness/wayland_session).
Passwords are compared, never printed."""

import os
import sys

from desktops import Sway, swaymsg
from resizes import presses_after, resize_cases
from accessibility import button, extents, fields, focused, window_of
from runner import exit_status, run_tests, wait_for
from steps import check_the_program_copies_nothing, copy_by_hand, press_exit

desktop = Sway(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))


def press_new_password(window, count):
    # "New Password" has the focus from the start and keeps it.
    desktop.keyboard.keys("-k", "space")
    wait_for(f"field {count}", lambda: len(fields(window)) == count)


def exit_by_keyboard(process):
    """From "New Password", Tab goes down the column to "Exit"; then Space
    presses it. Qt holds each key until the accessibility registry has seen
    it, which on a busy machine takes a while for sixty keys and more."""
    window = window_of(process)
    desktop.keyboard.keys(*["-k", "Tab"] * (len(fields(window)) + 1))
    wait_for('the focus on "Exit"', lambda: focused(window) == "Exit",
             seen=lambda: f"the focus is on {focused(window)!r}")
    desktop.keyboard.keys("-k", "space")


def test_a_floating_window_follows_its_natural_size_and_copies_a_password():
    process, window = desktop.start_window()
    node = desktop.node_of(process)
    assert node["shell"] == "xdg_shell" and node["type"] == "floating_con", node["type"]
    _, height = desktop.shown_size(process)
    for count in (1, 2, 3):
        press_new_password(window, count)
    field_height = extents(fields(window)[0])[3]
    wait_for("the natural height",
             lambda: desktop.shown_size(process)[1] == height + 3 * field_height)

    copy_by_hand(desktop, process, window, fields(window)[1])
    press_exit(desktop, process, window)


def test_the_program_copies_nothing_of_its_own():
    check_the_program_copies_nothing(desktop)


def test_each_press_shows_its_field_whatever_sized_the_window_before():
    # sway sizes the floating window at a command of swaymsg's (full screen
    # and back is its maximise and restore), then the user presses three
    # times. The untouched window is the control.
    for name, presses_before, resize in resize_cases():
        presses_after(desktop, name, presses_before, resize)


def test_a_tall_floating_window_stays_within_half_the_screen_and_scrolls():
    process, window = desktop.start_window()
    for count in range(1, 61):
        press_new_password(window, count)
    _, y, _, height = desktop.content(process)
    _, screen_height = desktop.screen()
    assert height <= screen_height // 2, f"{height} px tall on a {screen_height} px screen"
    assert y + height <= screen_height, f"the window reaches {y + height}"
    newest = fields(window)[-1]
    assert newest.name == "Password 60", newest.name
    _, exit_top, _, exit_height = extents(button(window, "Exit"))
    assert exit_top + exit_height <= height, "Exit is outside the window"
    exit_by_keyboard(process)
    assert exit_status(process) == 0


def test_a_tiled_window_shorter_than_its_column_scrolls_with_exit_inside():
    # Two windows one above the other, each half the screen; the second is
    # another instance of the program.
    process, window = desktop.start_window(floating=False)
    desktop.node_of(process)
    swaymsg("splitv")
    other, _ = desktop.start_window(floating=False)
    wait_for("two tiles", lambda: desktop.content(process)[3] < desktop.screen()[1] * 3 // 4)
    swaymsg(f"[pid={process.pid}] focus")
    for count in range(1, 31):
        press_new_password(window, count)
    _, y, _, height = desktop.content(process)
    field_height = extents(fields(window)[0])[3]
    assert height < 30 * field_height, f"the tile is {height} px tall, the column taller"
    assert y + height <= desktop.screen()[1]
    _, exit_top, _, exit_height = extents(button(window, "Exit"))
    assert exit_top + exit_height + 5 == height, f"Exit at {exit_top} in {height}"
    newest = fields(window)[-1]
    _, newest_top, _, newest_height = extents(newest)
    assert newest_top + newest_height <= exit_top, "the newest field is not in view"
    exit_by_keyboard(process)
    assert exit_status(process) == 0
    other.kill()


def main():
    return run_tests(globals(), sys.argv[3:],
                     devices=(desktop.take_devices, desktop.leave_devices))


if __name__ == "__main__":
    sys.exit(main())
