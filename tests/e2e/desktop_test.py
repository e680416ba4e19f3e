"""The program on the desktops most people run, KDE Plasma (KWin) and GNOME
(gnome-shell), each on Wayland and X11, as a user meets it: the real binary
read the way a screen reader reads it (AT-SPI), driven by real pointer and
keyboard events, copying through the real clipboard, and sized by the
compositor itself through its scripting interface, as a hand resize, a
maximise and a restore size it.

Usage: desktop_test.py DESKTOP PROGRAM FAKE_INPUT [TEST...]
(inside tests/harness/desktop_session DESKTOP). FAKE_INPUT is the mouse and
keyboard for KWin on Wayland. Passwords are compared, never printed."""

import json
import os
import subprocess
import sys
import tempfile
import time
import uuid

from gi.repository import Gio, GLib

from session import (TITLE, Skip, button, clipboard, exit_status, extents, fields, in_view,
                     in_view_above_exit, is_password, resize_cases, run_tests, start, started,
                     text_of, wait_for, window_of)
from x_windows import frame_extents, properties, titled_windows, xdotool

DESKTOP = sys.argv[1]
PROGRAM = os.path.abspath(sys.argv[2])
FAKE_INPUT = os.path.abspath(sys.argv[3])
WAYLAND = "-wayland" in DESKTOP
KDE = DESKTOP.startswith("kde-")
GNOME_WAYLAND = DESKTOP.startswith("gnome-wayland")


def start_window():
    process = start(PROGRAM, extra_environment={"QT_QPA_PLATFORM": "wayland" if WAYLAND else "xcb"})
    window = window_of(process)
    wait_for("the window on the screen", lambda: compositor_window(process))
    if not KDE:
        # gnome-shell opens on its overview once it has started, and the
        # overview would take the clicks.
        wait_for("gnome-shell's start", lambda: gnome("return !Main.layoutManager._startingUp;"))
        gnome("Main.overview.hide();")
        wait_for("the overview to close", lambda: gnome(
            "return !Main.overview.visible && !Main.overview.animationInProgress;"))
    if GNOME_WAYLAND:
        learn_decoration(process, window)
    return process, window


# On GNOME's Wayland, Qt draws the window's title bar and borders itself, so
# that mutter's window holds them; as the program starts, they are what the
# window has beyond its content: borders alike on the left, right and bottom.
decoration = {}


def learn_decoration(process, window):
    def settled():
        frame = gnome_frame(process)
        width, height = extents(window)[2:]
        # Held still for a while: that no further change comes cannot be seen.
        time.sleep(0.2)
        return frame == gnome_frame(process) and (width, height) == extents(window)[2:] and frame
    frame = wait_for("a settled window", settled)
    width, height = extents(window)[2:]
    side = (frame[2] - width) // 2
    decoration["side"], decoration["top"] = side, frame[3] - height - side


# The compositor's own view of the window, through its scripting interface.

def kwin(body):
    """Runs a KWin script's `body` (a function body that returns a value)
    and gives back what it returned; a script's print goes to KWin's log."""
    token = uuid.uuid4().hex
    script = tempfile.NamedTemporaryFile("w", suffix=".js", dir=os.environ["HOME"], delete=False)
    with script:
        script.write(f'print("{token} " + JSON.stringify((function() {{ {body} }})()));\n')
    dbus = ["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting"]
    subprocess.run([*dbus, "org.kde.kwin.Scripting.loadScript", f"string:{script.name}",
                    f"string:{token}"], check=True, capture_output=True)
    subprocess.run([*dbus, "org.kde.kwin.Scripting.start"], check=True, capture_output=True)

    def answer():
        with open(os.environ["DESKTOP_LOG"], errors="replace") as log:
            for line in log:
                if token in line:
                    return line.split(token, 1)[1].strip()
        return None
    try:
        return json.loads(wait_for("KWin's script", answer))
    finally:
        subprocess.run([*dbus, "org.kde.kwin.Scripting.unloadScript", f"string:{token}"],
                       capture_output=True)
        os.unlink(script.name)


def gnome(body):
    """Runs gnome-shell's JavaScript `body` (a function body that returns a
    value) and gives back what it returned."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    ok, result = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                               GLib.Variant("(s)", (f"(() => {{ {body} }})()",)), None,
                               Gio.DBusCallFlags.NONE, 5000, None).unpack()
    assert ok, f"gnome-shell: {result}"
    return json.loads(result) if result else None


def on_window(process, action):
    """Runs `action`, JavaScript on the window `w`, in the compositor; gives
    back its value, or None where the window is not (yet) there."""
    if KDE:
        # KWin 6 names the window list anew.
        return kwin("const all = workspace.windowList ? workspace.windowList() : "
                    "workspace.clientList(); "
                    f"const w = all.find(c => c.pid === {process.pid} && "
                    f"c.caption === {json.dumps(TITLE)}); return w ? ({action}) : null;")
    return gnome(f"const w = global.get_window_actors().map(a => a.meta_window).find(m => "
                 f"m.get_pid() === {process.pid} && m.get_title() === {json.dumps(TITLE)}); "
                 f"return w ? ({action}) : null;")


def gnome_frame(process):
    """The window as gnome-shell shows it. At scale 2 mutter's frame rect
    can lag a commit behind the surface on the screen: after a restore it
    was seen to keep the maximised size for seconds while the screen showed
    the restored window whole; there the surface's own box (the buffer
    rect, which holds the borders Qt draws) is what the user sees."""
    rect = "get_buffer_rect" if DESKTOP.endswith("-scale-2") else "get_frame_rect"
    box = on_window(process, f"(r => [r.x, r.y, r.width, r.height])(w.{rect}())")
    return box and tuple(box)


def compositor_window(process):
    """The window's content area as the compositor has it: x, y, width,
    height. On X11 its frame, less the borders it gives the window
    (_NET_FRAME_EXTENTS); on GNOME's Wayland, less the borders Qt draws."""
    if KDE:
        box = on_window(process, "w.bufferGeometry" if WAYLAND else "w.frameGeometry")
        box = box and (box["x"], box["y"], box["width"], box["height"])
    else:
        box = gnome_frame(process)
    if not box or DESKTOP == "kde-wayland":
        return box
    if WAYLAND:
        if not decoration:
            return box
        left = right = bottom = decoration["side"]
        top = decoration["top"]
    else:
        left, right, top, bottom = frame_extents_of(process)
    x, y, width, height = box
    return x + left, y + top, width - left - right, height - top - bottom


def frame_extents_of(process):
    """The window manager's borders around the window on X11: left, right,
    top, bottom. From GNOME 44 on, mutter draws them in windows of another
    process, which bear the same title."""
    return next(frame_extents(wid) for wid in titled_windows()
                if properties(wid, "_NET_WM_PID").get("_NET_WM_PID") == str(process.pid))


def widened(process):
    if KDE:
        on_window(process, "(g => { w.frameGeometry = {x: g.x, y: g.y, width: g.width + 4, "
                           "height: g.height}; return true; })(w.frameGeometry)")
    else:
        on_window(process, "(r => { w.move_resize_frame(true, r.x, r.y, r.width + 4, r.height); "
                           "return true; })(w.get_frame_rect())")


def maximised(process, on):
    if KDE:
        on_window(process, f"(w.setMaximize({json.dumps(on)}, {json.dumps(on)}), true)")
    elif on:
        on_window(process, "(w.maximize(3), true)")  # Meta.MaximizeFlags.BOTH
    else:
        on_window(process, "(w.unmaximize(3), true)")


def closed_by_the_compositor(process):
    if KDE:
        on_window(process, "(w.closeWindow(), true)")
    else:
        on_window(process, "(w.delete(global.get_current_time()), true)")


# The user's mouse, keyboard and clipboard.

devices = {}


def take_devices():
    """On Wayland the devices exist before any window appears, as a
    desktop's do: a window that gets them later sees keys already held."""
    if DESKTOP == "kde-wayland":
        devices["wayland"] = FakeInput()
    if GNOME_WAYLAND:
        devices["wayland"] = RemoteDesktop()


def leave_devices():
    for device in devices.values():
        device.stop()


# Clutter's modifier masks, as global.get_pointer() gives them.
BUTTON1_MASK = 1 << 8
MODIFIER_MASKS = {42: 1 << 0, 29: 1 << 2}  # Shift, Ctrl


class RemoteDesktop:
    """A mouse and keyboard for gnome-shell on Wayland: a session of mutter's
    remote desktop interface, which lives as long as this connection. Its
    pointer moves only relatively without a screen cast, and a barrier can
    hold it back (the top left corner keeps it from moving down again), so
    each move goes from where gnome-shell has the pointer, until it has it
    at the point."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        path = self.call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                         "CreateSession", None)[0]
        self.session = lambda method, arguments=None: self.call(
            path, "org.gnome.Mutter.RemoteDesktop.Session", method, arguments)
        self.session("Start")
        # Mutter makes the devices at their first events: the pointer is
        # there once it has moved.
        self.key(42, True)  # Shift
        self.key(42, False)
        start = self.pointer()
        step = -1.0 if start[0] > 0 else 1.0

        def nudged():
            self.session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (step, 0.0)))
            return self.pointer() != start
        wait_for("mutter's pointer", nudged)

    def call(self, path, interface, method, arguments):
        return self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method,
                                  arguments, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def pointer(self):
        return tuple(gnome("return global.get_pointer().slice(0, 2);"))

    def move(self, x, y):
        tries = []
        while (at := self.pointer()) != (x, y):
            assert len(tries) < 3, f"the pointer went from {tries} to {at}, not to {(x, y)}"
            tries.append(at)
            self.session("NotifyPointerMotionRelative",
                         GLib.Variant("(dd)", (float(x - at[0]), float(y - at[1]))))
            wait_for(f"the pointer to move from {at}", lambda: self.pointer() != at)

    def button(self, pressed):
        self.session("NotifyPointerButton", GLib.Variant("(ib)", (272, pressed)))  # BTN_LEFT
        self.wait_until_held(BUTTON1_MASK, pressed, "the button")

    def key(self, code, pressed):
        self.session("NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, pressed)))
        # A modifier shows in gnome-shell's state; the key it modifies comes
        # after it, in order.
        if code in MODIFIER_MASKS:
            self.wait_until_held(MODIFIER_MASKS[code], pressed, f"key {code}")

    def wait_until_held(self, mask, pressed, what):
        """Until gnome-shell has the button or modifier up or down as sent:
        its devices take events in a thread of their own."""
        wait_for(f"gnome-shell to have {what} {'down' if pressed else 'up'}",
                 lambda: bool(gnome("return global.get_pointer()[2];") & mask) == pressed)

    def stop(self):
        self.session("Stop")


class FakeInput:
    """KWin's fake input on Wayland, through the harness's fake-input."""

    def __init__(self):
        self.process = subprocess.Popen([FAKE_INPUT], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        assert self.process.stdout.readline() == "done\n", "fake-input stopped"

    def move(self, x, y):
        self.send(f"move {x} {y}")

    def button(self, pressed):
        self.send(f"button {int(pressed)}")

    def key(self, code, pressed):
        self.send(f"key {code} {int(pressed)}")

    def stop(self):
        self.process.kill()
        self.process.wait()


def on_screen(process, node):
    """A widget's box on the screen. On Wayland AT-SPI gives it within the
    window; the compositor tells where the window is."""
    x, y, width, height = extents(node)
    if WAYLAND:
        left, top, _, _ = compositor_window(process)
        x, y = x + left, y + top
    return x, y, width, height


def pointer_drag(start, end):
    if WAYLAND:
        device = devices["wayland"]
        device.move(*start)
        device.button(True)
        for step in range(1, 11):
            device.move(start[0] + (end[0] - start[0]) * step // 10,
                        start[1] + (end[1] - start[1]) * step // 10)
        device.button(False)
    else:
        xdotool("mousemove", start[0], start[1], "mousedown", "1")
        xdotool("mousemove", end[0], end[1], "mouseup", "1")


def settled(process, window):
    """The compositor shows the window where and as large as the program
    has it. Until then the program's boxes are ahead of the screen: just
    after a press that made the window larger, a click at the program's
    "New Password" or "Exit" lands beside what the compositor still shows.
    On Wayland a program does not know where its window is."""
    shown, ours = compositor_window(process), extents(window)
    return shown[2:] == ours[2:] and (WAYLAND or shown[:2] == ours[:2])


def seen_of(process, window):
    """The window and its buttons as the compositor and the program have them."""
    return (f"the compositor shows the window at {compositor_window(process)}, the program has "
            f"it at {extents(window)}, with \"New Password\" at "
            f"{on_screen(process, button(window, 'New Password'))}, \"Exit\" at "
            f"{on_screen(process, button(window, 'Exit'))} and {len(fields(window))} fields")


def aim(process, window, node):
    """Where `node` is on the screen, once the window shows where the program has it."""
    wait_for("the window settled", lambda: settled(process, window),
             seen=lambda: seen_of(process, window))
    return on_screen(process, node)


def click(process, window, caption):
    """Clicks the button `caption`; gives back where."""
    x, y, width, height = aim(process, window, button(window, caption))
    centre = (x + width // 2, y + height // 2)
    pointer_drag(centre, centre)
    return centre


def drag_over(process, window, field):
    x, y, width, height = aim(process, window, field)
    pointer_drag((x + 3, y + height // 2), (x + width - 3, y + height // 2))


def copy():
    if WAYLAND:
        device = devices["wayland"]
        for code, pressed in [(29, True), (46, True), (46, False), (29, False)]:  # Ctrl, C
            device.key(code, pressed)
    else:
        xdotool("key", "ctrl+c")


def press(process, window, count):
    centre = click(process, window, "New Password")
    wait_for(f"field {count}", lambda: len(fields(window)) == count,
             seen=lambda: f"the press went to {centre}; {seen_of(process, window)}")


# The tests.

def sizes_agree(process, window):
    """The compositor and the program (the accessibility tree is Qt's) give
    the window one size."""
    return compositor_window(process)[2:] == extents(window)[2:]


def every_field_in_view(process, window):
    """Each field whole in the scroll area's viewport and the window, above
    "Exit", and the window's content inside what the compositor shows."""
    exit_top = extents(button(window, "Exit"))[1]
    return all(in_view(field) and extents(field)[1] + extents(field)[3] <= exit_top
               for field in fields(window)) and sizes_agree(process, window)


def test_start_press_copy_and_exit():
    process, window = start_window()
    for count in (1, 2, 3):
        press(process, window, count)
        wait_for(f"field {count} in view", lambda: in_view_above_exit(window))
    second = fields(window)[1]
    password = text_of(second)
    assert is_password(password)
    drag_over(process, window, second)
    copy()
    wait_for("the password on the clipboard", lambda: clipboard() == password)
    click(process, window, "Exit")
    assert exit_status(process) == 0


def test_a_close_from_the_frame_ends_with_success():
    process, _ = start_window()
    closed_by_the_compositor(process)
    assert exit_status(process) == 0


def untouched(process, window):
    pass


def resized(process, window, what, size_fits):
    """Waits until the compositor's window and the program's both have a
    size that `size_fits`: a further change asked for before the program
    has taken the last one may find the two apart. (Maximised on GNOME's
    Wayland, Qt draws no borders, so the sizes need not be equal.)"""
    wait_for(what, lambda: size_fits(compositor_window(process)[2:])
             and size_fits(extents(window)[2:]), seen=lambda: seen_of(process, window))


def widened_by_4_px(process, window):
    before = compositor_window(process)
    widened(process)
    resized(process, window, "the widened window", lambda size: size[0] == before[2] + 4)


def maximised_and_restored(process, window):
    before = compositor_window(process)
    maximised(process, True)
    resized(process, window, "the maximised window", lambda size: size[0] > before[2] * 3)
    maximised(process, False)
    resized(process, window, "the restored window", lambda size: size[0] < before[2] * 3)


def presses_after(name, resize):
    """Three presses after `resize`; the sizes after each, as the compositor has them."""
    process, window = start_window()
    resize(process, window)
    wait_for(f"{name}: one size", lambda: sizes_agree(process, window),
             seen=lambda: seen_of(process, window))
    sizes = [compositor_window(process)[2:]]
    try:
        for count in (1, 2, 3):
            press(process, window, count)
            wait_for(f"{name}: every field in view after press {count}",
                     lambda: every_field_in_view(process, window),
                     seen=lambda: seen_of(process, window))
            sizes.append(compositor_window(process)[2:])
        field_height = extents(fields(window)[0])[3]
        for before, after in zip(sizes, sizes[1:]):
            assert after[1] == before[1] + field_height, \
                f"{name}: {before[0]}x{before[1]} to {after[0]}x{after[1]} is not a field taller"
        assert sizes[-1][0] >= sizes[0][0], f"{name}: narrower than given"
        click(process, window, "Exit")
        assert exit_status(process) == 0
    finally:
        print(f"{DESKTOP} {name}: given {sizes[0][0]}x{sizes[0][1]}, after each press "
              + ", ".join(f"{w}x{h}" for w, h in sizes[1:]))


def test_each_press_shows_every_field_whatever_sized_the_window_before():
    # The compositor sizes the window, then the user presses three times:
    # every field must be in view, the window must grow a field per press,
    # and the compositor and the program must agree on its size.
    failures = []
    for name, _, resize in resize_cases({
            "untouched": untouched, "widened by 4 px": widened_by_4_px,
            "maximised and restored": maximised_and_restored,
            "made shorter by hand after five fields":
                "since each press here must grow the window by one field, and the first one "
                "after it grows the window by four, to show all six"}):
        try:
            presses_after(name, resize)
        except AssertionError as error:
            failures.append(str(error))
        finally:
            for process in started:
                process.kill()
    assert not failures, "; ".join(failures)


def test_twenty_restores_in_a_row_show_the_first_field():
    # On X a press's request is answered later, and KWin answers one in a
    # window someone else sized in two steps; a passing size taken for the
    # answer once left the first field out of view, in about one run of
    # five. On Wayland the program takes its size itself, and nothing races.
    if WAYLAND:
        raise Skip("on Wayland the program takes its size itself, and no answer can race a press")
    for run in range(1, 21):
        process, window = start_window()
        maximised_and_restored(process, window)
        widened_by_4_px(process, window)
        press(process, window, 1)
        wait_for(f"run {run}: the first field in view",
                 lambda: every_field_in_view(process, window),
                 seen=lambda: seen_of(process, window))
        click(process, window, "Exit")
        assert exit_status(process) == 0, f"run {run}"


def main():
    return run_tests(globals(), sys.argv[4:], devices=(take_devices, leave_devices))


if __name__ == "__main__":
    sys.exit(main())
