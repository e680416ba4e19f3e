"""The program on native Wayland as a user meets it: the real binary on
Qt's wayland platform under a headless sway, read the way a screen reader
reads it (AT-SPI), driven from the keyboard with wtype and with the mouse
through pointer-drag (a virtual pointer: a headless sway has no devices of
its own), copying through the real clipboard (wl-paste). On Wayland AT-SPI
gives positions within the window; sway tells where the window is.

Usage: sway_test.py PROGRAM POINTER_DRAG [TEST...]
(inside tests/harness/wayland_session).
Passwords are compared, never printed."""

import json
import os
import subprocess
import sys

from session import (TITLE, button, check_the_program_copies_nothing, clipboard, exit_status,
                     extents, fields, focused, in_view_above_exit, is_password, resize_cases,
                     run_tests, start, text_of, wait_for, window_of)

PROGRAM = os.path.abspath(sys.argv[1])
POINTER_DRAG = os.path.abspath(sys.argv[2])


def swaymsg(*arguments):
    return subprocess.run(["swaymsg", *arguments], check=True, capture_output=True,
                          text=True).stdout


def start_window(floating=True):
    swaymsg(f'for_window [title="^{TITLE}$"] floating {"enable" if floating else "disable"}')
    process = start(PROGRAM, extra_environment={"QT_QPA_PLATFORM": "wayland"})
    return process, window_of(process)


def node_of(process):
    """The window's node in sway's tree."""
    def find(node):
        if node.get("pid") == process.pid and node.get("name") == TITLE:
            return node
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = find(child)
            if found:
                return found
        return None
    return wait_for("the window in sway's tree",
                    lambda: find(json.loads(swaymsg("-t", "get_tree"))))


def content(process):
    """The window's content area on the screen: x, y, width, height."""
    node = node_of(process)
    outer, inner = node["rect"], node["window_rect"]
    return outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"], inner["height"]


def screen():
    output = json.loads(swaymsg("-t", "get_outputs"))[0]["rect"]
    return output["width"], output["height"]


# A keyboard and a mouse for the whole run, as a desktop has them from the
# start: each window takes them as it appears, not while keys or clicks are
# already coming. wtype with only a pause is a keyboard that types nothing;
# each later wtype adds only its keys.
seat = {}


def take_seat():
    seat["keyboard"] = subprocess.Popen(["wtype", "-s", "2000000000"])
    seat["mouse"] = subprocess.Popen([POINTER_DRAG, *map(str, screen())], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)


def leave_seat():
    for device in seat.values():
        device.kill()
        device.wait()


def keys(*arguments):
    subprocess.run(["wtype", *arguments], check=True)


def drag(process, start, end):
    """A left-button drag between two points of the window."""
    left, top, _, _ = content(process)
    points = [start[0] + left, start[1] + top, end[0] + left, end[1] + top]
    mouse = seat["mouse"]
    mouse.stdin.write(" ".join(map(str, points)) + "\n")
    mouse.stdin.flush()
    assert mouse.stdout.readline() == "done\n", "pointer-drag stopped"


def what_sway_shows(process, window):
    return (f"sway shows the window at {content(process)}, the program has "
            f"{extents(window)} with \"Exit\" at {extents(button(window, 'Exit'))} and the "
            f"focus on {focused(window)!r}")


def click(process, window, accessible):
    # Until sway shows the window at the program's size, the program's
    # boxes may lie beyond what is shown.
    wait_for("sway to show the window at the program's size",
             lambda: content(process)[2:] == extents(window)[2:],
             seen=lambda: what_sway_shows(process, window))
    x, y, width, height = extents(accessible)
    centre = (x + width // 2, y + height // 2)
    drag(process, centre, centre)


def press_new_password(window, count):
    # "New Password" has the focus from the start and keeps it.
    keys("-k", "space")
    wait_for(f"field {count}", lambda: len(fields(window)) == count)


def press_exit(process):
    """From "New Password", Tab goes down the column to "Exit"; then Space
    presses it. Qt holds each key until the accessibility registry has seen
    it, which on a busy machine takes a while for sixty keys and more."""
    window = window_of(process)
    keys(*["-k", "Tab"] * (len(fields(window)) + 1))
    wait_for('the focus on "Exit"', lambda: focused(window) == "Exit",
             seen=lambda: f"the focus is on {focused(window)!r}")
    keys("-k", "space")


def drag_over(process, field):
    """Selects a field's text with the mouse, from just inside its left edge
    to past its text."""
    x, y, width, height = extents(field)
    drag(process, (x + 1, y + height // 2), (x + width - 3, y + height // 2))


def test_a_floating_window_follows_its_natural_size_and_copies_a_password():
    process, window = start_window()
    node = node_of(process)
    assert node["shell"] == "xdg_shell" and node["type"] == "floating_con", node["type"]
    _, _, _, height = content(process)
    for count in (1, 2, 3):
        press_new_password(window, count)
    field_height = extents(fields(window)[0])[3]
    wait_for("the natural height",
             lambda: content(process)[3] == height + 3 * field_height)

    # Select the second password with the mouse and copy it.
    second = fields(window)[1]
    password = text_of(second)
    assert is_password(password)
    drag_over(process, second)
    keys("-M", "ctrl", "c", "-m", "ctrl")
    wait_for("the password on the clipboard", lambda: clipboard() == password)

    click(process, window, button(window, "Exit"))
    assert exit_status(process, seen=lambda: what_sway_shows(process, window)) == 0


def test_the_program_copies_nothing_of_its_own():
    check_the_program_copies_nothing(
        start_window, lambda _, window, count: press_new_password(window, count),
        lambda process, _, field: drag_over(process, field),
        lambda process, window: click(process, window, button(window, "Exit")),
        seen=what_sway_shows)


def resized_by_sway(process, command):
    size = content(process)[2:]
    swaymsg(f"[pid={process.pid}] {command}")
    wait_for("sway's resize", lambda: content(process)[2:] != size)


def outer_size(process):
    """The floating window's size with sway's frame, as sway's resize sets it."""
    rect = node_of(process)["rect"]
    return rect["width"], rect["height"]


def widened(process, _):
    width, height = outer_size(process)
    resized_by_sway(process, f"resize set width {width + 4} px height {height} px")


def full_screen_and_back(process, window):
    """sway's maximise and restore: it keeps no maximised state for a
    floating window, full screen is the nearest, and leaving it restores
    the size before, once sway has placed the window at its own size."""
    wait_for("sway to place the window", lambda: content(process)[2:] == extents(window)[2:])
    for mode in (1, 0):
        swaymsg(f"[pid={process.pid}] fullscreen toggle")
        wait_for(f"full screen mode {mode}", lambda: node_of(process)["fullscreen_mode"] == mode
                 and (content(process)[2:] == screen()) == (mode == 1))
        wait_for("the program to take the size", lambda: extents(window)[2:] == content(process)[2:])


def made_shorter(process, window):
    width, height = outer_size(process)
    field_height = extents(fields(window)[0])[3]
    resized_by_sway(process, f"resize set width {width} px height {height - 3 * field_height} px")


def test_each_press_shows_its_field_whatever_sized_the_window_before():
    # sway sizes the floating window at a command of swaymsg's, then the
    # user presses three times: each new field must be shown whole, inside
    # the field area and above Exit. The untouched window is the control.
    for name, presses_before, resize in resize_cases({
            "untouched": lambda process, window: None, "widened by 4 px": widened,
            "maximised and restored": full_screen_and_back,
            "made shorter by hand after five fields": made_shorter}):
        process, window = start_window()
        for count in range(1, presses_before + 1):
            press_new_password(window, count)
        resize(process, window)
        given = content(process)[2:]
        for count in range(presses_before + 1, presses_before + 4):
            press_new_password(window, count)
            wait_for(f"{name}: field {count} in view above Exit",
                     lambda: in_view_above_exit(window))
            _, y, _, height = extents(fields(window)[-1])
            assert y + height <= content(process)[3], f"{name}: field {count} below the window"
        width, height = content(process)[2:]
        print(f"{name}: given {given[0]}x{given[1]}, after the presses {width}x{height}")
        assert width >= given[0], f"{name}: narrower than given"
        press_exit(process)
        assert exit_status(process) == 0


def test_a_tall_floating_window_stays_within_half_the_screen_and_scrolls():
    process, window = start_window()
    for count in range(1, 61):
        press_new_password(window, count)
    _, y, _, height = content(process)
    _, screen_height = screen()
    assert height <= screen_height // 2, f"{height} px tall on a {screen_height} px screen"
    assert y + height <= screen_height, f"the window reaches {y + height}"
    newest = fields(window)[-1]
    assert newest.name == "Password 60", newest.name
    _, exit_top, _, exit_height = extents(button(window, "Exit"))
    assert exit_top + exit_height <= height, "Exit is outside the window"
    press_exit(process)
    assert exit_status(process) == 0


def test_a_tiled_window_shorter_than_its_column_scrolls_with_exit_inside():
    # Two windows one above the other, each half the screen; the second is
    # another instance of the program.
    process, window = start_window(floating=False)
    node_of(process)
    swaymsg("splitv")
    other, _ = start_window(floating=False)
    wait_for("two tiles", lambda: content(process)[3] < screen()[1] * 3 // 4)
    swaymsg(f"[pid={process.pid}] focus")
    for count in range(1, 31):
        press_new_password(window, count)
    _, y, _, height = content(process)
    field_height = extents(fields(window)[0])[3]
    assert height < 30 * field_height, f"the tile is {height} px tall, the column taller"
    assert y + height <= screen()[1]
    _, exit_top, _, exit_height = extents(button(window, "Exit"))
    assert exit_top + exit_height + 5 == height, f"Exit at {exit_top} in {height}"
    newest = fields(window)[-1]
    _, newest_top, _, newest_height = extents(newest)
    assert newest_top + newest_height <= exit_top, "the newest field is not in view"
    press_exit(process)
    assert exit_status(process) == 0
    other.kill()


def main():
    return run_tests(globals(), sys.argv[3:], devices=(take_seat, leave_seat))


if __name__ == "__main__":
    sys.exit(main())
