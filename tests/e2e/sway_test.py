"""The program on native Wayland as a user meets it: the real binary on
Qt's wayland platform under a headless sway, read the way a screen reader
reads it (AT-SPI), driven from the keyboard with wtype and with the mouse
through the harness's virtual-pointer (a headless sway has no devices of
its own), copying through the real clipboard (wl-paste). On Wayland AT-SPI
gives positions within the window; sway tells where the window is.

Usage: sway_test.py PROGRAM VIRTUAL_POINTER [TEST...]
(inside tests/harness/desktop_session, in which the adapter starts sway).
Passwords are compared, never printed."""

import os
import subprocess
import sys

from accessibility import button, extents, fields, focused, scroll_bar, text_of, window_of
from desktops import Sway, swaymsg
from held_thread import (FUTEX, FUTEX_OPERATION, FUTEX_WAIT, FUTEX_WAIT_BITSET, POLL, PPOLL, WRITE,
                         HeldThread, system_call_number, threads, waits_with_no_limit)
from resizes import made_shorter_by_three_fields, presses_after, resize_cases
from runner import check_ends_with_success, run_tests, wait_for
from steps import (check_a_window_at_the_left_edge_stays_on_the_screen,
                   check_the_program_copies_nothing,
                   check_three_clicks_at_one_spot_give_three_fields, copy_by_hand, press_exit)
from wayland_protocol import ProtocolLog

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


def test_three_clicks_at_one_spot_give_three_fields():
    check_three_clicks_at_one_spot_give_three_fields(desktop)


def test_a_window_at_the_left_edge_stays_on_the_screen():
    check_a_window_at_the_left_edge_stays_on_the_screen(desktop)


def test_each_press_shows_its_field_whatever_sized_the_window_before():
    # sway sizes the floating window at a command of swaymsg's (full screen
    # and back is its maximise and restore), then the user presses three
    # times. The untouched window is the control.
    for name, presses_before, resize in resize_cases():
        presses_after(desktop, name, presses_before, resize)


# The commits of the window after a resize of sway's: the configure's
# buffer, an answer to sway's configure of the size it was sent, and a
# repaint or two. Back and forth, the program and sway make hundreds.
A_FEW_COMMITS = 8


def test_a_window_made_shorter_by_hand_is_not_sized_back_and_forth():
    """sway (from 1.10 on) answers each commit of a floating window at a new
    size with a configure of that size. Made shorter by hand after five
    fields, the window takes the size it is given and asks for none of its
    own: its scroll bar fits inside that size. A size of its own (a window
    widened by its scroll bar) would be answered in turn, back and forth.
    Seen from the program's side of the protocol (wayland_protocol.py)."""
    process, window = desktop.start_window(environment={"WAYLAND_DEBUG": "client"},
                                           stderr=subprocess.PIPE)
    protocol = ProtocolLog(process.stderr)
    for count in range(1, 6):
        press_new_password(window, count)
    wait_for("sway to show the window", lambda: desktop.settled(process, window),
             seen=lambda: desktop.seen(process, window))
    field_height = extents(fields(window)[0])[3]
    mark = protocol.mark()
    kept_width = made_shorter_by_three_fields(desktop, process, window, field_height)

    def at_rest():
        return (protocol.window_since(mark).answered and desktop.settled(process, window)
                and scroll_bar(window))
    wait_for("the newest configure committed, as sway shows the window, with a scroll bar",
             at_rest, seen=lambda: f"{desktop.seen(process, window)}; the program's side: "
                                   f"{protocol.window_since(mark)}")
    since = protocol.window_since(mark)
    print(f"after the resize: {since}")
    assert not since.own_sizes, f"the program set sizes of its own: {since}"
    assert since.commits <= A_FEW_COMMITS, f"back and forth: {since}"
    width, height = desktop.shown_size(process)
    assert width == kept_width and since.configures[-1] == [width, height], since
    x, y, bar_width, bar_height = extents(scroll_bar(window))
    left, top, window_width, window_height = extents(window)
    assert left <= x and x + bar_width <= left + window_width and top <= y \
        and y + bar_height <= top + window_height, "the scroll bar is not inside the window"
    assert all(extents(field)[0] + extents(field)[2] <= x for field in fields(window)), \
        "the scroll bar covers a field"
    assert protocol.holds_none_of([text_of(field) for field in fields(window)]), \
        "a password reached the protocol log"
    press_exit(desktop, process, window)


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
    check_ends_with_success(process)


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
    check_ends_with_success(process)
    other.kill()


def test_the_program_ends_when_qts_wayland_thread_runs_late():
    """Qt reads the Wayland connection in an event thread, which asks the
    main thread to prepare each read and waits until it has. A busy machine
    can leave that thread without a processor from there until the program
    has left its event loop: here it is held there, through ptrace, while
    the window is closed, until the main thread waits for it and Qt's thread
    for frame callbacks has read more of the compositor and waits for it
    too. Then it goes on, and the program must end. (Exit ends the program
    the same way once the event loop has returned; its key or click would
    first need the held thread to read it.)"""
    process, window = desktop.start_window()
    # The close goes to a window sway shows: once its threads are held, the
    # program could not finish showing it.
    wait_for("sway to show the window", lambda: desktop.settled(process, window),
             seen=lambda: desktop.seen(process, window))
    wayland = [tid for tid, name in threads(process.pid) if name.startswith("WaylandEventThr")]
    assert len(wayland) == 2, f"Qt's Wayland threads: {threads(process.pid)}"
    event_thread, frame_thread = wayland  # started in that order

    def stands():
        return (f"the main thread is in system call "
                f"{system_call_number(process.pid, process.pid)}, the frame thread in "
                f"{system_call_number(process.pid, frame_thread)}")

    # Seen twice in a row: not a lock taken in passing.
    def waits_on(tid):
        seen = []

        def probe():
            seen.append(waits_with_no_limit(process.pid, tid))
            return seen[-2:] == [True, True]
        return probe

    # The main thread is held first, where it waits for events (it holds no
    # lock there), so that it cannot prepare the read before the event
    # thread waits for it to.
    waits_for_events = (POLL, PPOLL)
    main_thread = HeldThread(process.pid, process.pid)
    if main_thread.stopped_in not in waits_for_events:
        main_thread.run_to("its wait for events", lambda number, _: number in waits_for_events)
    held = HeldThread(process.pid, event_thread)
    try:
        # Once it has read the request, the event thread asks the main
        # thread to prepare the next read, writing to its wake-up, and
        # waits in a futex to be told it has.
        swaymsg(f"[pid={process.pid}] kill")
        woken = []

        def waits_to_be_told(number, arguments):
            woken.append(number == WRITE)
            return any(woken) and number == FUTEX and (
                arguments[1] & FUTEX_OPERATION in (FUTEX_WAIT, FUTEX_WAIT_BITSET))
        held.run_to("its wait to be told the read is prepared", waits_to_be_told)
        main_thread.release()
        wait_for("the main thread waiting for the held thread", waits_on(process.pid),
                 seen=stands)
        # The output's new scale is told to every client: the frame thread
        # wakes to read it, and waits for the held thread, which must read
        # too.
        swaymsg("output HEADLESS-1 scale 2")
        wait_for("the frame thread waiting for the held thread", waits_on(frame_thread),
                 seen=stands)
    finally:
        main_thread.release()
        held.release()
        swaymsg("output HEADLESS-1 scale 1")
    check_ends_with_success(process, seen=stands)


def main():
    desktop.start_desktop()
    return run_tests(globals(), sys.argv[3:],
                     devices=(desktop.take_devices, desktop.leave_devices))


if __name__ == "__main__":
    sys.exit(main())
