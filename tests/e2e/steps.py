"""The user's steps on any desktop: a click, a drag over a field, a press
of "New Password" or "Exit", each after the wait for a settled window, a
click again where the pointer is, and a copy with Ctrl+C. A desktop is one
adapter (desktops.py's Desktop), which answers what the steps ask of its
window system; the devices that take Linux's key codes are here."""

import subprocess

from accessibility import button, fields, focused, text_of
from clipboard import clipboard, copy_to_clipboard
from runner import Skip, check_ends_with_success, wait_for
from texts import is_password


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


def click_in_place(mouse):
    """A click where the pointer is, without moving it."""
    mouse.button(True)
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


def ready_at(desktop, process, window, point):
    """Once a button at `point` goes to the window: a window system may show
    the window's new size before it takes input there."""
    wait_for(f"the window to take input at {point}",
             lambda: desktop.takes_input_at(process, point),
             seen=lambda: desktop.seen(process, window))


def click(desktop, process, window, node):
    """Clicks the middle of `node`; gives back where."""
    x, y, width, height = aim(desktop, process, window, node)
    centre = (x + width // 2, y + height // 2)
    ready_at(desktop, process, window, centre)
    drag(desktop.mouse, centre, centre)
    return centre


def drag_over(desktop, process, window, field):
    """Selects a field's text with the mouse, from just inside its left edge
    to past its text."""
    x, y, width, height = aim(desktop, process, window, field)
    start = (x + 3, y + height // 2)
    ready_at(desktop, process, window, start)
    drag(desktop.mouse, start, (x + width - 3, y + height // 2))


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
    check_ends_with_success(process, seen=lambda: desktop.seen(process, window))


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


def check_three_clicks_at_one_spot_give_three_fields(desktop):
    """A user clicks "New Password" three times without moving the mouse,
    each click once the window has settled: the first widens the window,
    which keeps its centre, so the button stays under the pointer."""
    if desktop.places_the_window:
        raise Skip(desktop.places_the_window)
    process, window = desktop.start_window()
    shown = []
    for count in (1, 2, 3):
        wait_for("the window settled", lambda: desktop.settled(process, window),
                 seen=lambda: desktop.seen(process, window))
        shown.append(desktop.shown_size(process)[0])
        if count == 1:
            spot = click(desktop, process, window, button(window, "New Password"))
        else:
            click_in_place(desktop.mouse)
        wait_for(f"field {count}", lambda: len(fields(window)) == count,
                 seen=lambda: f"the clicks went to {spot}; {desktop.seen(process, window)}, "
                              f"with {len(fields(window))} fields")
    print(f"three clicks at {spot}: the window {' px, then '.join(map(str, shown))} px wide "
          "before each")
    press_exit(desktop, process, window)


def check_a_window_at_the_left_edge_stays_on_the_screen(desktop):
    """A window the user put at the screen's left edge grows to the right as
    the presses widen it, its frame whole on the screen."""
    if desktop.places_the_window:
        raise Skip(desktop.places_the_window)
    process, window = desktop.start_window()
    wait_for("the window settled", lambda: desktop.settled(process, window),
             seen=lambda: desktop.seen(process, window))
    _, top, width, _ = desktop.frame(process)
    desktop.move_frame(process, 0, top)
    wait_for("the window at the left edge", lambda: desktop.frame(process)[0] == 0
             and desktop.settled(process, window), seen=lambda: desktop.seen(process, window))
    for count in (1, 2, 3):
        press(desktop, process, window, count)
    wait_for("the window settled", lambda: desktop.settled(process, window),
             seen=lambda: desktop.seen(process, window))
    left, _, grown, _ = desktop.frame(process)
    screen_width = desktop.screen_size()[0]
    print(f"at the left edge: a frame {width} px wide at 0, then {grown} px at {left}")
    assert grown > width, f"the window did not widen from {width} px"
    assert left == 0 and grown <= screen_width, \
        f"the frame spans {left}..{left + grown} of the screen's 0..{screen_width}"
    press_exit(desktop, process, window)
