"""The program on the desktops most people run, KDE Plasma (KWin) and GNOME
(gnome-shell), each on Wayland and X11, as a user meets it: the real binary
read the way a screen reader reads it (AT-SPI), driven by real pointer and
keyboard events, copying through the real clipboard, and sized by the
compositor itself through its scripting interface, as a hand resize, a
maximise and a restore size it; on GNOME also in the dark and light styles
a user chooses there, seen in gnome-shell's own screenshots. Each desktop
is an adapter of desktops.py.

Usage: desktop_test.py DESKTOP PROGRAM FAKE_INPUT [TEST...]
(inside tests/harness/desktop_session, in which the adapter starts the
desktop). FAKE_INPUT is the mouse and
keyboard for KWin on Wayland. Passwords are compared, never printed."""

import os
import subprocess
import sys

from desktops import DESKTOPS, Gnome, bus_without_portals
from resizes import every_field_in_view_above_exit, presses_after, resize_cases
from accessibility import fields, in_view_above_exit
from runner import check_ends_with_success, run_tests, stop_started, wait_for
from steps import (check_a_window_at_the_left_edge_stays_on_the_screen,
                   check_three_clicks_at_one_spot_give_three_fields, copy_by_hand, press,
                   press_exit)

if sys.argv[1] not in DESKTOPS:
    sys.exit(f"desktop_test.py: no such desktop: {sys.argv[1]}; the desktops are "
             f"{', '.join(DESKTOPS)}")
desktop = DESKTOPS[sys.argv[1]](os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]))


def test_start_press_copy_and_exit():
    process, window = desktop.start_window()
    for count in (1, 2, 3):
        press(desktop, process, window, count)
        wait_for(f"field {count} in view", lambda: in_view_above_exit(window))
    copy_by_hand(desktop, process, window, fields(window)[1])
    press_exit(desktop, process, window)


def test_a_close_from_the_frame_ends_with_success():
    process, _ = desktop.start_window()
    desktop.close(process)
    check_ends_with_success(process)


def test_three_clicks_at_one_spot_give_three_fields():
    check_three_clicks_at_one_spot_give_three_fields(desktop)


def test_a_window_at_the_left_edge_stays_on_the_screen():
    check_a_window_at_the_left_edge_stays_on_the_screen(desktop)


def test_each_press_shows_every_field_whatever_sized_the_window_before():
    # The compositor sizes the window, then the user presses three times:
    # every field must be in view, the window must grow a field per press,
    # and the compositor and the program must agree on its size. A window
    # made three fields shorter grows back at the first press to show all
    # of them and the new one, four fields.
    failures = []
    for name, presses_before, resize in resize_cases():
        try:
            sizes, field_height = presses_after(desktop, name, presses_before, resize)
            first_growth = 4 if name == "made shorter by hand after five fields" else 1
            for grown, (before, after) in zip([first_growth, 1, 1], zip(sizes, sizes[1:])):
                assert after[1] == before[1] + grown * field_height, \
                    f"{name}: {before[0]}x{before[1]} to {after[0]}x{after[1]} is not " \
                    f"{grown} field{'s' if grown > 1 else ''} taller"
        except AssertionError as error:
            failures.append(str(error))
        finally:
            stop_started()
    assert not failures, "; ".join(failures)


# Frame callbacks are Wayland's.
if desktop.wayland:
    def test_frame_callbacks_late_leave_the_compositor_no_old_size():
        # Qt holds a Wayland window unexposed while a frame callback is late by
        # its timeout, 100 ms, as on a busy machine; at 1 ms every callback is
        # late. The compositor must still have every size the window takes,
        # maximised, restored and after each press: on GNOME its geometry, the
        # surface's box and Qt's size all agree.
        process, window = desktop.start_window({"QT_WAYLAND_FRAME_CALLBACK_TIMEOUT": "1"})
        desktop.maximise_and_restore(process, window)
        for count in (1, 2, 3):
            press(desktop, process, window, count)
            wait_for(f"every field in view above Exit after press {count}",
                     lambda: every_field_in_view_above_exit(desktop, process, window),
                     seen=lambda: desktop.seen(process, window))
        press_exit(desktop, process, window)


# On X the window manager answers a press's request later, and KWin
# answers one for a window someone else sized in two steps on the way: the
# first field must come into view however the answers fall, so the test
# repeats. On Wayland the program takes its size itself and no answer can
# race a press, so there is no such test there.
if not desktop.wayland:
    def test_twenty_restores_in_a_row_show_the_first_field():
        for run in range(1, 21):
            process, window = desktop.start_window()
            desktop.maximise_and_restore(process, window)
            desktop.widen(process, window, 4)
            press(desktop, process, window, 1)
            wait_for(f"run {run}: the first field in view",
                     lambda: every_field_in_view_above_exit(desktop, process, window),
                     seen=lambda: desktop.seen(process, window))
            press_exit(desktop, process, window)


# GNOME's own dark style: Qt's themes for GNOME draw the window light in it.
# By the window's content as the screen shows it: Qt's light palette draws
# it at a mean brightness of about 0.9, its dark one at about 0.2, each with
# text of the other kind (a window not yet drawn has none).
LOOKS = {"prefer-dark": ("dark", lambda mean, darkest, brightest: mean < 0.35 and brightest > 0.8),
         "default": ("light", lambda mean, darkest, brightest: mean > 0.7 and darkest < 0.2)}


def wait_for_the_look(process, scheme, what):
    look, fits = LOOKS[scheme]
    seen = []

    def shown_so():
        seen.append(tuple(round(shade, 3) for shade in desktop.shades(process)))
        return fits(*seen[-1])
    wait_for(f"a {look} window {what}", shown_so,
             seen=lambda: f"the window's mean, darkest and brightest shades were {seen[-5:]}")


if isinstance(desktop, Gnome):
    def test_the_window_follows_the_dark_or_light_style_the_user_chose():
        for at_start, later in (("prefer-dark", "default"), ("default", "prefer-dark")):
            desktop.set_colour_scheme(at_start)
            process, window = desktop.start_window()
            wait_for_the_look(process, at_start, f"started with {at_start}")
            desktop.set_colour_scheme(later)
            wait_for_the_look(process, later, f"with {later} after a start with {at_start}")
            press_exit(desktop, process, window)

    def test_without_the_portals_the_window_opens_in_qts_colours_and_says_nothing():
        # A GNOME without the desktop portals: the program's question finds
        # no one to answer on its session bus.
        desktop.set_colour_scheme("prefer-dark")
        process, window = desktop.start_window(bus_without_portals(), stderr=subprocess.PIPE,
                                               text=True)
        wait_for_the_look(process, "default", "without the portals")
        press_exit(desktop, process, window)
        said = process.stderr.read()
        assert not said, f"the program said {said!r}"


def main():
    desktop.start_desktop()
    return run_tests(globals(), sys.argv[4:], devices=(desktop.take_devices, desktop.leave_devices))


if __name__ == "__main__":
    sys.exit(main())
