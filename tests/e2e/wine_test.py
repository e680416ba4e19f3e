"""The Windows program as a user meets it: the real .exe under Wine in an X
session of its own, clicked and typed at with real pointer and keyboard
events (xdotool), copying through the real clipboard (Wine hands it to X,
where xclip reads it). AT-SPI does not reach Wine programs, so the widgets
are found in a picture of the window, from the layout's known relations:
one column of widgets, centred, with background-coloured rows between the
label, "New Password", the block of fields (which touch each other) and
"Exit" at the bottom.

Usage: wine_test.py WINE PROGRAM.exe [TEST...] (inside tests/harness/x_session):
every test, or the named ones; BROKEN_RANDOM_PROGRAM names the .exe built
with a random source that fails, REPORT_EXIT_CODE the harness's
report-exit-code.exe. Passwords are compared, never printed."""

import os
import re
import signal
import subprocess
import sys

from desktops import Openbox, XInput
from resizes import resize_cases
from clipboard import clipboard, copy_to_clipboard
from runner import check_ends_with_success, run_tests, start, wait_for
from steps import click_in_place, drag
from texts import TITLE, is_password
from x_windows import (check_one_failure_message, frame_extents, geometry, map_state, properties,
                       run, screen_size, titled_windows, xdotool)

WINE, PROGRAM = sys.argv[1:3]


def windows_path(path):
    """A file's Windows path: inside the prefix's drive_c on C:, as a user
    has an installed program, elsewhere on Z:, Wine's drive for the Unix
    root."""
    drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c") + "/"
    drive, rest = ("C:\\", path[len(drive_c):]) if path.startswith(drive_c) else ("Z:", path)
    return drive + rest.replace("/", "\\")


def started_program(reporter, command):
    """The Unix process of the program that report-exit-code started as
    `command`, once there is one. Under Wine it is no Unix child of
    report-exit-code's: Wine forks a process that forks the program and
    ends. It stays in report-exit-code's process group, with the command it
    was started with as its arguments. Others pass through the group: forks
    of report-exit-code's, and, in a prefix's first program, Wine's server
    and its services on their way to sessions of their own."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                # After the name: the state, the parent's pid, the group.
                group = int(stat.read().rsplit(")", 1)[1].split()[2])
            with open(f"/proc/{pid}/cmdline", "rb") as arguments:
                first = arguments.read().split(b"\0", 1)[0].decode(errors="replace")
            if group == reporter and int(pid) != reporter and first == command:
                found.append(int(pid))
        except OSError:  # gone meanwhile
            pass
    return found[0] if len(found) == 1 else None


class WindowsProgram:
    """A Windows program started under Wine through report-exit-code
    (tests/harness/report_exit_code.c), taken as the tests take a process:
    its pid is the program's own Unix process, by which X knows its
    windows; poll, wait and returncode give its exit code as Windows keeps
    it, which its Unix status need not carry, as wineserver may kill a
    process once it has ended; kill stops it with report-exit-code, which
    runs in a process group of its own, with the program."""

    def __init__(self, program):
        command = windows_path(program)
        self.reporter = start(WINE, os.environ["REPORT_EXIT_CODE"], command,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, process_group=0)
        self.exit_code = None
        self.pid = wait_for("the program's process",
                            lambda: started_program(self.reporter.pid, command),
                            seen=lambda: f"report-exit-code {self.state()}")

    def poll(self):
        return None if self.reporter.poll() is None else self.reported()

    def wait(self, timeout=None):
        self.reporter.wait(timeout)
        return self.reported()

    @property
    def returncode(self):
        return self.poll()

    def kill(self):
        os.killpg(self.reporter.pid, signal.SIGKILL)

    def reported(self):
        """Once report-exit-code has ended: the exit code it wrote, or, as
        text, that it wrote none. Its line was written before it ended, and
        is read without waiting for the end of the output, which another
        process may hold."""
        if self.exit_code is None:
            output = self.reporter.stdout.fileno()
            os.set_blocking(output, False)
            chunks = []
            try:
                while chunk := os.read(output, 65536):
                    chunks.append(chunk)
            except BlockingIOError:
                pass
            lines = b"".join(chunks).decode(errors="replace").splitlines()
            found = re.fullmatch(r"exit code (\d+)", lines[-1]) if lines else None
            self.exit_code = int(found[1]) if found else (
                f"unknown: report-exit-code ended with Unix status {self.reporter.returncode} "
                f"and wrote {lines[-1:]!r} last")
        return self.exit_code

    def state(self):
        return "runs" if self.reporter.poll() is None else \
            f"ended, with the program's status {self.reported()}"


def wine_processes():
    """Wine's processes in the test's prefix: pid, name and state."""
    found = []
    mark = f"WINEPREFIX={os.environ['WINEPREFIX']}".encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if not os.readlink(f"/proc/{pid}/exe").startswith("/usr/lib/wine/"):
                continue
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if mark not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/stat") as stat:
                head, tail = stat.read().rsplit(")", 1)
            found.append(f"{pid} {head.split('(', 1)[1]} ({tail.split()[0]})")
        except OSError:  # gone meanwhile
            pass
    return found


def what_wine_has(process):
    """For a window that does not come: whether the program runs, every
    window with its title (mapped or not) and its place, and Wine's
    processes."""
    windows = []
    for wid in titled_windows():
        try:
            pid = properties(wid, "_NET_WM_PID").get("_NET_WM_PID", "unknown")
            windows.append(f"{wid} of pid {pid}, {map_state(wid)}, at {geometry(wid)}")
        except subprocess.CalledProcessError:  # gone meanwhile
            pass
    running = "runs" if process.poll() is None else f"ended with status {process.returncode}"
    return (f"the program {running}; windows titled {TITLE!r}: {', '.join(windows) or 'none'}; "
            f"Wine's processes: {', '.join(wine_processes()) or 'none'}")


# The rows the Windows 11 style leaves between a field's frame and the
# next field, at up to 150 %.
FIELD_INSET = 3


def background_of(rows):
    edge = [row[0] for row in rows]
    return max(set(edge), key=edge.count)


def spans(block, height):
    """Whether the block of fields is `height` tall, less the rows the
    Windows 11 style leaves below the last field's frame, give or take two
    pixels: at 125 and 150 % a field's height rounds to whole pixels either
    way, and `height` may come from the average of a few presses. A field
    missing or cut is some twenty pixels or more."""
    return -2 <= height - (block[1] - block[0]) <= FIELD_INSET + 2


class Window:
    """The program's window, as a picture of its client area."""

    def __init__(self, process):
        self.process = process
        # Wine gives each X window the pid of the program's own Unix
        # process: not an earlier program's window, still going.
        self.wid = wait_for("the window", lambda: titled_windows(process, only_visible=True),
                            seen=lambda: what_wine_has(process))[0]

    def geometry(self):
        return geometry(self.wid)

    def picture(self):
        shot = subprocess.run(["import", "-silent", "-window", self.wid, "-depth", "8", "ppm:-"],
                              check=True, capture_output=True, timeout=30).stdout
        # Binary PPM: "P6", width, height, maximum, then RGB triples.
        fields = shot.split(maxsplit=4)
        width, height = int(fields[1]), int(fields[2])
        pixels = fields[4]
        return [[pixels[3 * (y * width + x):3 * (y * width + x) + 3] for x in range(width)]
                for y in range(height)]

    def blocks(self, rows=None):
        """Runs of rows that hold anything but background, top to bottom,
        each as (top, bottom, left, right), bottom and right exclusive. Runs
        apart by at most FIELD_INSET rows are one: the lines of the label,
        and the fields, which the Windows 11 style draws a little inside
        their boxes."""
        rows = rows or self.picture()
        background = background_of(rows)
        found, start, gap = [], None, 0
        for y, row in enumerate(rows + [[background]] * (FIELD_INSET + 1)):
            busy = [x for x, pixel in enumerate(row) if pixel != background]
            if busy and start is None:
                start, left, right = y, busy[0], busy[-1] + 1
            elif busy:
                left, right = min(left, busy[0]), max(right, busy[-1] + 1)
            if busy:
                gap = 0
            elif start is not None:
                gap += 1
                if gap > FIELD_INSET:
                    found.append((start, y - gap + 1, left, right))
                    start = None
        return found

    def widgets(self, fields):
        """New Password, the block of fields and Exit, as blocks."""
        blocks = self.blocks()
        assert len(blocks) >= (4 if fields else 3), f"blocks: {blocks}"
        if fields:
            return blocks[-3], blocks[-2], blocks[-1]
        return blocks[-2], None, blocks[-1]

    def centre(self, block):
        """The middle of a block, on the screen."""
        x, y, _, _ = self.geometry()
        top, bottom, left, right = block
        return x + (left + right) // 2, y + (top + bottom) // 2

    def click(self, block):
        """Clicks the middle of a block; gives back where."""
        centre = self.centre(block)
        drag(mouse_and_keyboard, centre, centre)
        return centre

    def drag_across(self, field):
        """From the empty end of the field to its left edge, which selects
        the whole text however wide its first character is."""
        x, y, _, _ = self.geometry()
        top, bottom, left, right = field
        middle = y + (top + bottom) // 2
        drag(mouse_and_keyboard, (x + right - 3, middle), (x + left + 1, middle))

    def holds_still(self):
        """Shown is not yet ready for input, and Wine repaints a resized
        window a while later: the picture must hold still."""
        return len(self.blocks()) >= 3 and self.picture() == self.picture()


mouse_and_keyboard = XInput()


def start_window(program=PROGRAM):
    window = Window(WindowsProgram(program))
    wait_for("the window settled", window.holds_still)
    return window


def press_new_password(window, fields_before):
    # Wine repaints a window that grew a while after its new size: the
    # button is found in a picture that holds still.
    wait_for("the window settled", window.holds_still)
    new_password, _, _ = window.widgets(fields_before)
    height = window.geometry()[3]
    window.click(new_password)
    wait_for(f"field {fields_before + 1}", lambda: window.geometry()[3] > height)
    return window.geometry()[3] - height


def test_presses_add_fields_and_a_dragged_password_is_copied():
    window = start_window()
    _, _, width, _ = window.geometry()
    new_password, _, _ = window.widgets(0)
    assert len(window.blocks()) >= 3 and window.blocks()[0][1] < new_password[0], \
        "no label above New Password"

    grown = [press_new_password(window, count) for count in range(3)]
    assert max(grown) - min(grown) <= 1, f"the window grew by {grown}"
    new_password, fields, exit_button = window.widgets(3)
    assert spans(fields, sum(grown)), f"fields: {fields}, the window grew by {grown}"
    assert new_password[1] + 5 <= fields[0] and fields[1] + 5 <= exit_button[0]
    assert exit_button[1] + 5 <= window.geometry()[3]
    left, right = fields[2], window.geometry()[2] - fields[3]
    assert left >= 60 and right >= 60 and abs(left - right) <= 2, f"margins {left}, {right}"
    assert window.geometry()[2] >= width

    # Select the second password by dragging over it, then copy it; the
    # keyboard's select-all gives the same text.
    second = (fields[0] + grown[0], fields[0] + grown[0] + grown[1], fields[2], fields[3])
    window.drag_across(second)
    mouse_and_keyboard.copy()
    dragged = wait_for("a password on the clipboard", lambda: is_password(clipboard()) and
                       clipboard())
    # Emptied first, so that the second copy must put the text there again.
    copy_to_clipboard("")
    wait_for("an empty clipboard", lambda: clipboard() == "", timeout=5)
    xdotool("key", "End", "shift+Home", "ctrl+c")
    assert wait_for("the field's text on the clipboard", clipboard) == dragged, \
        "the drag copied something else than the field holds"

    window.click(exit_button)
    check_ends_with_success(window.process)


def test_closing_the_window_ends_with_success():
    window = start_window()
    press_new_password(window, 0)
    run("wmctrl", "-c", TITLE)
    check_ends_with_success(window.process)


def test_presses_while_a_random_source_failure_is_shown_keep_one_message_and_closing_ends_with_success():
    window = start_window(os.environ["BROKEN_RANDOM_PROGRAM"])
    new_password, _, _ = window.widgets(0)
    # The message is a second window with the program's title.
    check_one_failure_message(lambda: window.click(new_password), lambda: [
        wid for wid in titled_windows(window.process, only_visible=True) if wid != window.wid])
    run("wmctrl", "-i", "-c", window.wid)
    check_ends_with_success(window.process)


class WineOnOpenbox(Openbox):
    """openbox sizing the program's window for the resize cases, which finds
    it as Window does."""

    def window_id(self, process):
        return titled_windows(process, only_visible=True)[0]


def test_each_press_shows_its_field_whatever_sized_the_window_before():
    # Someone else sizes the window, then the user presses three times:
    # each new field must show in the picture, whole, between New Password
    # and Exit. Each case stands alone: a field's height is what its own
    # presses grew the window by.
    desktop = WineOnOpenbox(PROGRAM)
    for name, presses_before, resize in resize_cases():
        window = start_window()
        grown = [press_new_password(window, count) for count in range(presses_before)]
        field_height = sum(grown) / len(grown) if grown else None
        kept_width = resize(desktop, window.process, window, field_height)
        wait_for("the resized window settled", window.holds_still)
        given = kept_width or window.geometry()[2]
        assert window.geometry()[2] == given, \
            f"{name}: the window did not keep the width of {given} it was given"
        height_before = window.geometry()[3]
        for count in range(presses_before + 1, presses_before + 4):
            new_password, _, _ = window.widgets(count - 1)
            window.click(new_password)

            def fields_shown():
                """The block of fields, once the picture holds still."""
                blocks = window.blocks()
                if len(blocks) < 4 or blocks != window.blocks():
                    return None
                fields, exit_button = blocks[-2], blocks[-1]
                return fields if fields[1] + 5 <= exit_button[0] else None

            def all_fields_shown():
                fields = fields_shown()
                if not fields:
                    return False
                # An untouched window grows by each field.
                if field_height is None:
                    return spans(fields, window.geometry()[3] - height_before)
                return spans(fields, count * field_height)
            wait_for(f"{name}: field {count} between New Password and Exit", all_fields_shown,
                     seen=lambda: f"the window at {window.geometry()}, its blocks {window.blocks()}, "
                                  f"a field {field_height} tall")
        width, height = window.geometry()[2:]
        print(f"{name}: given a width of {given}, after the presses {width}x{height}")
        assert width >= given, f"{name}: narrower than given"
        _, _, exit_button = window.widgets(presses_before + 3)
        window.click(exit_button)
        check_ends_with_success(window.process)


def test_three_clicks_at_one_spot_give_three_fields():
    # The user clicks "New Password" three times without moving the mouse,
    # each click once the window holds still: the first widens the window,
    # which keeps its centre, so the button stays under the pointer.
    window = start_window()
    shown = []
    for count in (1, 2, 3):
        wait_for("the window settled", window.holds_still)
        height = window.geometry()[3]
        middle = window.centre(window.widgets(count - 1)[0])
        shown.append(f"{window.geometry()[2]} px wide with New Password's middle at {middle}")
        if count == 1:
            spot = window.click(window.widgets(0)[0])
        else:
            click_in_place(mouse_and_keyboard)
        wait_for(f"field {count}", lambda: window.geometry()[3] > height,
                 seen=lambda: f"the clicks went to {spot}; the window is at {window.geometry()}, "
                              "New Password's middle at "
                              f"{window.centre(window.widgets(count - 1)[0])}")
    print(f"three clicks at {spot}: the window " + ", then ".join(shown))
    wait_for("the window settled", window.holds_still)
    _, _, exit_button = window.widgets(3)
    window.click(exit_button)
    check_ends_with_success(window.process)


def test_a_window_at_the_left_edge_stays_on_the_screen():
    # The user drags the window to the screen's left edge: as the presses
    # widen it, it grows to the right, on the screen. Wine tells a Windows
    # program of a frame above its window but none beside it, where openbox
    # draws a border: the program keeps what it knows of its frame on the
    # screen, so the border may go off the screen's edge, and the window
    # with it by no more than that.
    desktop = WineOnOpenbox(PROGRAM)
    window = start_window()
    _, top, width, _ = desktop.frame(window.process)
    desktop.move_frame(window.process, 0, top)
    wait_for("the window at the left edge",
             lambda: desktop.frame(window.process)[0] == 0 and window.holds_still(),
             seen=lambda: f"its frame is at {desktop.frame(window.process)}")
    for count in range(3):
        press_new_password(window, count)
    wait_for("the window settled", window.holds_still)
    left, _, grown, _ = desktop.frame(window.process)
    border = frame_extents(window.wid)[0]
    print(f"at the left edge: a frame {width} px wide at 0, then {grown} px at {left}, "
          f"its border {border} px")
    assert grown > width, f"the window did not widen from {width} px"
    assert -border <= left <= 0 and left + grown <= screen_size()[0], \
        f"the frame spans {left}..{left + grown} of the screen's 0..{screen_size()[0]}"
    _, _, exit_button = window.widgets(3)
    window.click(exit_button)
    check_ends_with_success(window.process)


def luminance(pixel):
    """The relative luminance of an sRGB pixel, as WCAG defines it."""
    def linear(channel):
        channel /= 255
        return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(channel) for channel in pixel)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(first, second):
    """WCAG's contrast ratio of two luminances, 1 to 21."""
    return (max(first, second) + 0.05) / (min(first, second) + 0.05)


def test_the_window_has_the_style_and_colours_of_the_windows_it_runs_on():
    # Qt takes its Windows 11 style on Windows 11, with the user's app mode,
    # and the windowsvista style on Windows 10, which draws light in either
    # mode. The Windows 11 style rounds the corners of buttons and fields.
    version, mode, _ = os.environ["WINE_SETTINGS"].split()
    windows_11 = version == "win11"
    dark = windows_11 and mode == "dark"
    window = start_window()
    press_new_password(window, 0)
    rows = window.picture()
    background = tuple(background_of(rows))
    label, *_ = window.blocks(rows)
    widgets = window.widgets(1)
    wanted = "dark" if dark else "light"
    shade = luminance(background)
    assert (shade < 0.1) if dark else (shade > 0.7), \
        f"{version} in {mode} mode: a {wanted} window was asked for, its background is {background}"

    def colours(block):
        top, bottom, left, right = block
        return [pixel for row in rows[top:bottom] for pixel in row[left:right]]

    def text_contrast(block, ground):
        return max(contrast(luminance(ground), luminance(pixel)) for pixel in colours(block))
    # WCAG's 4.5 for text, against what is behind it: the window's background
    # for the label, a field's own for its password.
    assert text_contrast(label, background) >= 4.5, f"the label's text is faint on {background}"
    field = widgets[1]
    inside = colours((field[0] + 3, field[1] - 3, field[2] + 3, field[3] - 3))
    ground = tuple(max(set(inside), key=inside.count))
    assert (luminance(ground) < 0.1) if dark else (luminance(ground) > 0.7), \
        f"{version} in {mode} mode: a {wanted} field was asked for, it is {ground}"
    assert text_contrast(field, ground) >= 4.5, f"the password is faint on {ground}"

    def rounded(block):
        top, bottom, left, right = block
        return all(tuple(rows[y][x]) == background for y in (top, bottom - 1)
                   for x in (left, right - 1))
    # New Password, which has the focus, has Qt's square focus frame.
    shapes = [rounded(block) for block in widgets[1:]]
    assert shapes == [windows_11] * 2, \
        f"{version}: {'rounded' if windows_11 else 'square'} corners were asked for, " \
        f"the field and Exit have rounded ones: {shapes}"
    window.click(widgets[2])
    check_ends_with_success(window.process)


def main():
    return run_tests(globals(), sys.argv[3:])


if __name__ == "__main__":
    sys.exit(main())
