"""The desktops the session tests run on, one adapter each, which answers
what the user's steps in steps.py ask of its window system (Desktop):
openbox on X, sway, and KDE Plasma (KWin) and GNOME (gnome-shell) each on
Wayland and X11, GNOME also at scale 2. A new desktop is one more adapter
here, with its start, and a line in tests/harness/desktops (its packages
and programs)."""

import glob
import json
import os
import select
import shutil
import subprocess
import tempfile
import threading
import time
import uuid
from abc import ABC, abstractmethod

import gi
from gi.repository import Gio, GLib

from accessibility import button, extents, fields, focused, window_of
from gnome_monitor_scale import set_monitor_scale
from gnome_safe_spawn import safe_spawn_environment
from process_state import what_runs
from runner import start, wait_for
from steps import InputProgram, KeyCodes, drag
from texts import TITLE
from x_windows import (frame_extents, geometry, main_window_id, properties, run, screen_size,
                       size, titled_windows, xdotool)


class Desktop(ABC):
    """What every desktop answers. Its devices:
      mouse     moves to a point of the screen, move(x, y), and holds the
                left button down or up, button(pressed)
      keyboard  presses Ctrl+C, copy(); unless the desktop has one apart,
                the device that is also its mouse
    and make_shorter(process, window, by) and, where its tests ask for it,
    close(process), as the window manager does them at a user's hand.
    Where the window system lays out its input apart from what it shows,
    takes_input_at(process, point) says whether a button at that point of
    the screen goes to the window.
    Where the program may place its window, the window's frame on the
    screen, frame(process), its move at a user's hand, move_frame(process,
    x, y), and the screen's size, screen_size(); where the window system
    places it, places_the_window says what it does as the window widens."""

    wayland = False
    mouse = None
    places_the_window = None

    def __init__(self, program):
        self.program = program

    @property
    def keyboard(self):
        return self.mouse

    def take_devices(self):
        """Takes the session's mouse and keyboard, there before the first
        window: a desktop whose devices are the display server's has none
        to take."""

    def leave_devices(self):
        """Leaves them again, after the last window."""

    @abstractmethod
    def start_window(self):
        """Starts the program; its process and its window."""

    @abstractmethod
    def settled(self, process, window):
        """Whether the window system shows the window where and as large as
        the program has it."""

    def takes_input_at(self, process, point):
        return True

    @abstractmethod
    def on_screen(self, process, node):
        """A widget's box in the screen's pixels."""

    @abstractmethod
    def seen(self, process, window):
        """What the window system and the program show, for a failure."""

    @abstractmethod
    def shown_size(self, process):
        """The window's content size as the window system shows it."""

    @abstractmethod
    def widen(self, process, window, by):
        """As the window manager does it at a user's hand, done once the
        window system shows it."""

    @abstractmethod
    def maximise_and_restore(self, process, window):
        """As widen."""


class XInput:
    """The X server's own mouse and keyboard, driven by xdotool."""

    def move(self, x, y):
        # No --sync: it waits for the pointer to move, and when it is
        # already there it waits in vain. The X server keeps the order.
        xdotool("mousemove", x, y)

    def button(self, pressed):
        xdotool("mousedown" if pressed else "mouseup", "1")

    def copy(self):
        xdotool("key", "ctrl+c")


class Openbox(Desktop):
    """openbox on an Xvfb of the session's own (tests/harness/x_session),
    which sizes the window at a request of xdotool's or wmctrl's, as at a
    user's hand. At a scale factor, Qt 6.4 gives places in the
    accessibility tree in its own scaled pixels; X has them in the
    screen's."""

    mouse = XInput()

    def __init__(self, program):
        super().__init__(program)
        self.scale = float(os.environ.get("QT_SCALE_FACTOR", "1"))

    def start_window(self, program=None, **options):
        process = start(program or self.program, **options)
        return process, window_of(process)

    def settled(self, process, window):
        # To a pixel's rounding at a scale.
        shown, ours = geometry(self.window_id(process)), extents(window)
        return all(abs(x - value * self.scale) <= 1.5 for x, value in zip(shown, ours))

    def on_screen(self, process, node):
        return tuple(round(value * self.scale) for value in extents(node))

    def seen(self, process, window):
        return (f"X has the window at {geometry(self.window_id(process))}, the program at "
                f"{extents(window)} at scale {self.scale}")

    def window_id(self, process):
        return main_window_id(process)

    def shown_size(self, process):
        return size(self.window_id(process))

    def resized(self, wid, before):
        """Once openbox shows a size other than `before`: that size."""
        return wait_for("the window manager's resize",
                        lambda: size(wid) != before and size(wid))

    def resize(self, process, wider=0, shorter=0):
        wid = self.window_id(process)
        width, height = size(wid)
        xdotool("windowsize", wid, width + wider, height - shorter)
        self.resized(wid, (width, height))

    def widen(self, process, window, by):
        self.resize(process, wider=by)

    def make_shorter(self, process, window, by):
        self.resize(process, shorter=by)

    def maximise_and_restore(self, process, window):
        wid = self.window_id(process)
        before = size(wid)
        for change in ("add", "remove"):
            run("wmctrl", "-i", "-r", wid, "-b", f"{change},maximized_vert,maximized_horz")
            before = self.resized(wid, before)

    def close(self, process):
        run("wmctrl", "-i", "-c", self.window_id(process))

    def frame(self, process):
        """The window with openbox's borders and title bar: x, y, width, height."""
        wid = self.window_id(process)
        return within_frame(geometry(wid), *(-border for border in frame_extents(wid)))

    def move_frame(self, process, x, y):
        """A drag of the title bar, as a hand makes it. (After a move through
        wmctrl, by _NET_MOVERESIZE_WINDOW, the next resize of Qt's puts the
        window up and left by its frame's borders, with or without a place
        of the program's.)"""
        frame_x, frame_y, _, _ = self.frame(process)
        _, _, title, _ = frame_extents(self.window_id(process))
        grip = (frame_x + 30, frame_y + title // 2)
        drag(self.mouse, grip, (grip[0] + x - frame_x, grip[1] + y - frame_y))

    def screen_size(self):
        return screen_size()


def swaymsg(*arguments):
    return subprocess.run(["swaymsg", *arguments], check=True, capture_output=True,
                          text=True).stdout


class Wtype:
    """A keyboard for sway, which is wtype: one that presses only a pause is
    a keyboard that types nothing, for the whole run; each later wtype adds
    only its keys."""

    def __init__(self):
        self.held = subprocess.Popen(["wtype", "-s", "2000000000"])

    def keys(self, *arguments):
        subprocess.run(["wtype", *arguments], check=True)

    def copy(self):
        self.keys("-M", "ctrl", "c", "-m", "ctrl")

    def stop(self):
        self.held.kill()
        self.held.wait()


class Sway(Desktop):
    """A headless sway, started in the session tests/harness/desktop_session
    makes, with a keyboard (wtype) and a mouse (the harness's
    virtual-pointer: a headless sway has no devices of its own). On Wayland
    AT-SPI gives positions within the window; sway tells where the window
    is."""

    wayland = True
    places_the_window = ("on Wayland the compositor places the window, and sway keeps its left "
                         "edge as it widens")

    def __init__(self, program, virtual_pointer):
        super().__init__(program)
        self.virtual_pointer = virtual_pointer
        self.wtype = None

    def start_desktop(self):
        """sway on a headless screen of 1280x1024, drawn without a GPU,
        showing the pointer."""
        config = os.path.join(os.environ["HOME"], "sway.config")
        with open(config, "w") as file:
            file.write("output HEADLESS-1 resolution 1280x1024 position 0 0\n"
                       "seat seat0 hide_cursor 0\n")
        sway = launch(["sway", "--config", config], WLR_BACKENDS="headless",
                      WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        runtime = os.environ["XDG_RUNTIME_DIR"]

        def control_socket():
            """sway's control socket, once it also takes Wayland clients."""
            sockets = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            return sockets and os.path.exists(os.path.join(runtime, "wayland-1")) and sockets[0]
        os.environ.update(SWAYSOCK=wait_for_start("sway", control_socket, sway),
                          WAYLAND_DISPLAY="wayland-1", XDG_SESSION_TYPE="wayland")

    @property
    def keyboard(self):
        return self.wtype

    def start_window(self, floating=True, environment=None, **options):
        """The program started with `environment` besides Qt's platform and
        the `options` of subprocess.Popen, if any."""
        swaymsg(f'for_window [title="^{TITLE}$"] floating {"enable" if floating else "disable"}')
        process = start(self.program, **options, extra_environment={
            "QT_QPA_PLATFORM": "wayland", **(environment or {})})
        return process, window_of(process)

    def node_of(self, process):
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

    def content(self, process):
        """The window's content area on the screen: x, y, width, height."""
        node = self.node_of(process)
        outer, inner = node["rect"], node["window_rect"]
        return outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"], inner["height"]

    def screen(self):
        output = json.loads(swaymsg("-t", "get_outputs"))[0]["rect"]
        return output["width"], output["height"]

    def settled(self, process, window):
        return self.content(process)[2:] == extents(window)[2:]

    def on_screen(self, process, node):
        left, top, _, _ = self.content(process)
        x, y, width, height = extents(node)
        return x + left, y + top, width, height

    def seen(self, process, window):
        return (f"sway shows the window at {self.content(process)}, the program has "
                f"{extents(window)} with \"Exit\" at {extents(button(window, 'Exit'))} and the "
                f"focus on {focused(window)!r}")

    def shown_size(self, process):
        return self.content(process)[2:]

    def outer_size(self, process):
        """The floating window's size with sway's frame, as sway's resize sets it."""
        rect = self.node_of(process)["rect"]
        return rect["width"], rect["height"]

    def resized(self, process, window, command):
        """Sway's resize, once the program has taken the size: sway shows its
        new size as it asks the program for it."""
        before = self.content(process)[2:]
        swaymsg(f"[pid={process.pid}] {command}")
        wait_for("sway's resize", lambda: self.content(process)[2:] != before)
        wait_for("the program to take the size", lambda: self.settled(process, window),
                 seen=lambda: self.seen(process, window))

    def widen(self, process, window, by):
        width, height = self.outer_size(process)
        self.resized(process, window, f"resize set width {width + by} px height {height} px")

    def make_shorter(self, process, window, by):
        width, height = self.outer_size(process)
        self.resized(process, window, f"resize set width {width} px height {height - by} px")

    def maximise_and_restore(self, process, window):
        """sway keeps no maximised state for a floating window: full screen is
        the nearest, and leaving it restores the size before, once sway has
        placed the window at its own size."""
        wait_for("sway to place the window", lambda: self.settled(process, window))
        for mode in (1, 0):
            swaymsg(f"[pid={process.pid}] fullscreen toggle")
            wait_for(f"full screen mode {mode}",
                     lambda: self.node_of(process)["fullscreen_mode"] == mode
                     and (self.content(process)[2:] == self.screen()) == (mode == 1))
            wait_for("the program to take the size", lambda: self.settled(process, window))

    def take_devices(self):
        """A keyboard and a mouse for the whole run, as a desktop has them from
        the start: each window takes them as it appears, not while keys or
        clicks are already coming."""
        self.wtype = Wtype()
        self.mouse = InputProgram(self.virtual_pointer, *map(str, self.screen()))

    def leave_devices(self):
        self.wtype.stop()
        self.mouse.stop()


# KDE Plasma and GNOME, each in a session of its own
# (tests/harness/desktop_session), in which the adapter starts the
# compositor, sized by the compositor itself through its scripting
# interface, as a hand resize, a maximise and a restore size a window.

def desktop_log():
    """The compositor's log, where a KWin script's print goes too."""
    return os.path.join(os.environ["HOME"], "desktop.log")


def launch(command, pass_fds=(), **environment):
    """Starts the session's compositor or X server, its output in the
    desktop log; the session's end stops it. Its process."""
    with open(desktop_log(), "a") as log:
        return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                pass_fds=pass_fds, env=dict(os.environ, **environment))


def what_was_logged():
    with open(desktop_log(), errors="replace") as log:
        return f"the desktop's log: {log.read()}"


# How long a start may take, as the session scripts give it.
STARTUP_BUDGET = float(os.environ["STARTUP_BUDGET"])


def wait_for_start(what, probe, compositor):
    """What `probe` returns once it says that `what` has started; a timeout
    shows what the compositor's process and its children are doing, and the
    log."""
    return wait_for(f"{what} to start", probe, timeout=STARTUP_BUDGET,
                    seen=lambda: f"{what_runs(compositor)}; {what_was_logged()}")


def answers(*command):
    return subprocess.run(command, capture_output=True, timeout=10).returncode == 0


def start_xvfb():
    """An Xvfb of the session's own, whose display it names once it is
    ready. Without -noreset, an X server resets as its last client leaves:
    a probe that connects and leaves before the window manager has
    connected makes the window manager's connection fail while the server
    resets, on a busy machine."""
    ready, told = os.pipe()
    launch(["Xvfb", "-displayfd", str(told), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            "-noreset"], pass_fds=(told,))
    os.close(told)
    with os.fdopen(ready) as display:
        number = (display.readline().strip()
                  if select.select([display], [], [], STARTUP_BUDGET)[0] else None)
    assert number, f"Xvfb did not start within {STARTUP_BUDGET:g} s; {what_was_logged()}"
    os.environ.update(DISPLAY=f":{number}", XDG_SESSION_TYPE="x11")


def window_manager_up():
    return "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                         capture_output=True, text=True, timeout=10).stdout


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
        """The print's line once KWin has written it whole."""
        with open(desktop_log(), errors="replace") as log:
            for line in log:
                if token in line and line.endswith("\n"):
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


def offer_the_portals():
    """As a GNOME session does: the desktop portals start through D-Bus at
    their first call, with the session's display, desktop and settings,
    which gnome-session hands the bus for the services it starts. Handed
    before gnome-shell starts: gnome-shell 48 on X11 calls the portal as it
    starts, and a portal started without them serves no settings."""
    names = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
             "GSETTINGS_BACKEND")
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment",
                  GLib.Variant("(a{ss})", ({name: os.environ[name] for name in names
                                            if name in os.environ},)),
                  None, Gio.DBusCallFlags.NONE, 10000, None)


def bus_without_portals():
    """The environment of a program on a session bus of its own, which
    starts no services, as on a desktop without the portals, and with the
    session's accessibility bus, through which the tests find its window.
    The bus lasts as long as the session."""
    home = os.environ["HOME"]
    config = os.path.join(home, "bus-without-portals.conf")
    with open(config, "w") as file:
        file.write(f"<busconfig><type>session</type><listen>unix:tmpdir={home}</listen>"
                   "<auth>EXTERNAL</auth><policy context='default'>"
                   "<allow send_destination='*' eavesdrop='true'/><allow eavesdrop='true'/>"
                   "<allow own='*'/></policy></busconfig>")
    ready, told = os.pipe()
    launch(["dbus-daemon", "--config-file", config, "--nofork", "--print-address", str(told)],
           pass_fds=(told,))
    os.close(told)
    with os.fdopen(ready) as printed:
        address = (printed.readline().strip()
                   if select.select([printed], [], [], STARTUP_BUDGET)[0] else None)
    assert address, f"the bus did not start within {STARTUP_BUDGET:g} s; {what_was_logged()}"
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    accessibility, = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                   None, None, Gio.DBusCallFlags.NONE, 10000, None).unpack()
    ready = threading.Event()
    threading.Thread(target=tell_the_accessibility_bus, args=(address, accessibility, ready),
                     daemon=True).start()
    assert ready.wait(STARTUP_BUDGET), "the accessibility bus was not told on the new bus"
    return {"DBUS_SESSION_BUS_ADDRESS": address}


ACCESSIBILITY_INTERFACES = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='org.a11y.Bus'><method name='GetAddress'>"
    "<arg type='s' direction='out'/></method></interface>"
    "<interface name='org.a11y.Status'><property name='IsEnabled' type='b' access='read'/>"
    "<property name='ScreenReaderEnabled' type='b' access='read'/></interface></node>").interfaces


def tell_the_accessibility_bus(address, accessibility, ready):
    """Answers on the bus at `address`, as at-spi's bus launcher does, where
    the accessibility bus is (`accessibility`, the session's) and that it is
    on; sets `ready` once it answers. Qt asks for it on its session bus."""
    context = GLib.MainContext()
    context.push_thread_default()
    connection = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def method(connection, sender, path, interface, name, parameters, invocation):
        invocation.return_value(GLib.Variant("(s)", (accessibility,)))

    def get_property(connection, sender, path, interface, name):
        return GLib.Variant("b", True)
    for interface in ACCESSIBILITY_INTERFACES:
        connection.register_object("/org/a11y/bus", interface, method, get_property, None)
    connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "RequestName", GLib.Variant("(su)", ("org.a11y.Bus", 4)), None,
                         Gio.DBusCallFlags.NONE, 10000, None)  # 4: no queueing
    ready.set()
    while True:
        context.iteration(True)


def frame_extents_of(process):
    """The window manager's borders around the window on X11: left, right,
    top, bottom. From GNOME 44 on, mutter draws them in windows of another
    process, which bear the same title."""
    return next(frame_extents(wid) for wid in titled_windows()
                if properties(wid, "_NET_WM_PID").get("_NET_WM_PID") == str(process.pid))


class Compositor(Desktop):
    """What KWin and gnome-shell have in common: the window as the
    compositor shows it (`shown`, its content area on the screen), sizes
    set through the compositor's own scripting, and the mouse and keyboard
    of the session's kind: on X11 the X server's."""

    mouse = XInput()

    def __init__(self, program, fake_input):
        super().__init__(program)
        self.fake_input = fake_input

    def start_window(self, environment=None, **options):
        """The program started with Qt's settings in `environment`, if any,
        and subprocess's `options`."""
        process = start(self.program, extra_environment={
            "QT_QPA_PLATFORM": "wayland" if self.wayland else "xcb", **(environment or {})},
            **options)
        window = window_of(process)
        wait_for("the window on the screen", lambda: self.shown(process))
        return process, window

    def settled(self, process, window):
        # On Wayland a program does not know where its window is.
        shown, ours = self.shown(process), extents(window)
        return shown[2:] == ours[2:] and (self.wayland or shown[:2] == ours[:2])

    def on_screen(self, process, node):
        """On Wayland AT-SPI gives a widget's box within the window; the
        compositor tells where the window is."""
        x, y, width, height = extents(node)
        if self.wayland:
            left, top, _, _ = self.shown(process)
            x, y = x + left, y + top
        return x, y, width, height

    def seen(self, process, window):
        return (f"the compositor shows the window at {self.shown(process)}, the program has "
                f"it at {extents(window)}, with \"New Password\" at "
                f"{self.on_screen(process, button(window, 'New Password'))}, \"Exit\" at "
                f"{self.on_screen(process, button(window, 'Exit'))} and {len(fields(window))} "
                "fields")

    def shown_size(self, process):
        return self.shown(process)[2:]

    def screen_size(self):
        return screen_size()

    def resized(self, process, window, what, size_fits):
        """Waits until the compositor's window and the program's both have a
        size that `size_fits`: a further change asked for before the program
        has taken the last one may find the two apart. (Maximised on GNOME's
        Wayland, Qt draws no borders, so the sizes need not be equal.)"""
        wait_for(what, lambda: size_fits(self.shown(process)[2:])
                 and size_fits(extents(window)[2:]), seen=lambda: self.seen(process, window))

    def widen(self, process, window, by):
        width = self.shown(process)[2]
        self.resize_frame(process, wider=by)
        self.resized(process, window, "the widened window", lambda size: size[0] == width + by)

    def make_shorter(self, process, window, by):
        height = self.shown(process)[3]
        self.resize_frame(process, shorter=by)
        self.resized(process, window, "the shorter window", lambda size: size[1] == height - by)

    def maximise_and_restore(self, process, window):
        width = self.shown(process)[2]
        self.maximise(process, True)
        self.resized(process, window, "the maximised window", lambda size: size[0] > width * 3)
        self.maximise(process, False)
        self.resized(process, window, "the restored window", lambda size: size[0] < width * 3)


class KWin(Compositor):
    def start_desktop(self):
        os.environ["XDG_CURRENT_DESKTOP"] = "KDE"
        self.start_kwin()
        wait_for_start("KWin's scripting", lambda: answers(
            "dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
            "--dest=org.kde.KWin", "/Scripting", "org.freedesktop.DBus.Peer.Ping"),
            self.compositor)

    def on_window(self, process, action):
        """Runs `action`, JavaScript on the window `w`, in KWin; gives back its
        value, or None where the window is not (yet) there. KWin 6 names the
        window list anew."""
        return kwin("const all = workspace.windowList ? workspace.windowList() : "
                    "workspace.clientList(); "
                    f"const w = all.find(c => c.pid === {process.pid} && "
                    f"c.caption === {json.dumps(TITLE)}); return w ? ({action}) : null;")

    def compositor_box(self, process, geometry_name):
        box = self.on_window(process, f"w.{geometry_name}")
        return box and (box["x"], box["y"], box["width"], box["height"])

    def frame(self, process):
        return self.compositor_box(process, "frameGeometry")

    def move_frame(self, process, x, y):
        self.on_window(process, "(g => { w.frameGeometry = "
                                f"{{x: {x}, y: {y}, width: g.width, height: g.height}}; "
                                "return true; })(w.frameGeometry)")

    def resize_frame(self, process, wider=0, shorter=0):
        self.on_window(process, "(g => { w.frameGeometry = {x: g.x, y: g.y, "
                                f"width: g.width + {wider}, height: g.height - {shorter}}}; "
                                "return true; })(w.frameGeometry)")

    def maximise(self, process, on):
        self.on_window(process, f"(w.setMaximize({json.dumps(on)}, {json.dumps(on)}), true)")

    def close(self, process):
        self.on_window(process, "(w.closeWindow(), true)")


class KWinWayland(KWin):
    """KWin on a virtual screen, with KWin's fake input (the harness's
    fake-input) for the mouse and keyboard; the buffer is the content."""

    wayland = True
    places_the_window = ("on Wayland the compositor places the window, and KWin keeps its left "
                         "edge as it widens")

    def start_kwin(self):
        """The tests' mouse and keyboard are KWin's fake input, which it
        offers only to programs a desktop entry allows; this KWin is the
        session's own. KWin will not start where its file capability is not
        allowed, as in a container; a copy without it needs none. Without a
        lock screen, global shortcuts or activities, where this KWin has
        those options."""
        os.environ.update(WAYLAND_DISPLAY="wayland-kde", XDG_SESSION_TYPE="wayland")
        program = shutil.copy("/usr/bin/kwin_wayland", os.environ["HOME"])
        offered = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
        options = [option for option in ("--no-lockscreen", "--no-global-shortcuts",
                                          "--no-kactivities")
                   if option in offered.stdout + offered.stderr]
        self.compositor = launch([program, "--virtual", "--width", "1280", "--height", "1024",
                                  *options, "--socket", "wayland-kde"],
                                 KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")
        wait_for_start("KWin", lambda: os.path.exists(
            os.path.join(os.environ["XDG_RUNTIME_DIR"], "wayland-kde")), self.compositor)

    def shown(self, process):
        return self.compositor_box(process, "bufferGeometry")

    def take_devices(self):
        """The devices exist before any window appears, as a desktop's do: a
        window that gets them later sees keys already held."""
        self.mouse = InputProgram(self.fake_input)

    def leave_devices(self):
        self.mouse.stop()


class KWinX11(KWin):
    def start_kwin(self):
        start_xvfb()
        self.compositor = launch(["kwin_x11"])
        wait_for_start("the window manager", window_manager_up, self.compositor)

    def shown(self, process):
        box = self.compositor_box(process, "frameGeometry")
        return box and within_frame(box, *frame_extents_of(process))


def within_frame(box, left, right, top, bottom):
    x, y, width, height = box
    return x + left, y + top, width - left - right, height - top - bottom


def margins_between(outer, inner):
    """Left, right, top and bottom margins of a box around another."""
    return (inner[0] - outer[0], outer[0] + outer[2] - inner[0] - inner[2],
            inner[1] - outer[1], outer[1] + outer[3] - inner[1] - inner[3])


class Gnome(Compositor):
    def start_desktop(self):
        os.environ["XDG_CURRENT_DESKTOP"] = "GNOME"
        self.start_shell()
        wait_for_start("gnome-shell's scripting", lambda: gnome("return true;"), self.compositor)

    def set_colour_scheme(self, scheme):
        """The style a user chooses in GNOME's settings: 'default' (light)
        or 'prefer-dark'."""
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "color-scheme", scheme],
                       check=True, timeout=30)

    def shades(self, process):
        """The window's content as the screen shows it, in gnome-shell's own
        screenshot of the area: its mean brightness, its darkest and its
        brightest pixel's, each from 0 (black) to 1 (white)."""
        x, y, width, height = self.shown(process)
        path = os.path.join(os.environ["HOME"], "window.png")
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        taken, _ = bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                 "org.gnome.Shell.Screenshot", "ScreenshotArea",
                                 GLib.Variant("(iiiibs)", (x, y, width, height, False, path)),
                                 None, Gio.DBusCallFlags.NONE, 10000, None).unpack()
        assert taken, "gnome-shell took no screenshot"
        # GNOME's own picture library, which gnome-shell needs too, and the
        # other desktops' tests need not have.
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf
        picture = GdkPixbuf.Pixbuf.new_from_file(path)
        os.unlink(path)
        pixels, stride = picture.get_pixels(), picture.get_rowstride()
        channels, columns = picture.get_n_channels(), picture.get_width()
        shades = [(0.2126 * pixels[at] + 0.7152 * pixels[at + 1] + 0.0722 * pixels[at + 2]) / 255
                  for row in range(picture.get_height())
                  for at in range(row * stride, row * stride + columns * channels, channels)]
        return sum(shades) / len(shades), min(shades), max(shades)

    def start_window(self, environment=None, **options):
        process, window = super().start_window(environment, **options)
        # gnome-shell opens on its overview once it has started, and the
        # overview would take the clicks.
        wait_for("gnome-shell's start", lambda: gnome("return !Main.layoutManager._startingUp;"))
        gnome("Main.overview.hide();")
        wait_for("the overview to close", lambda: gnome(
            "return !Main.overview.visible && !Main.overview.animationInProgress;"))
        return process, window

    def on_window(self, process, action):
        """Runs `action`, JavaScript on the window `w`, in gnome-shell; gives
        back its value, or None where the window is not (yet) there."""
        return gnome("const w = global.get_window_actors().map(a => a.meta_window).find(m => "
                     f"m.get_pid() === {process.pid} && m.get_title() === {json.dumps(TITLE)}); "
                     f"return w ? ({action}) : null;")

    def frame(self, process, rect="get_frame_rect"):
        box = self.on_window(process, f"(r => [r.x, r.y, r.width, r.height])(w.{rect}())")
        return box and tuple(box)

    def move_frame(self, process, x, y):
        self.on_window(process, f"(w.move_frame(true, {x}, {y}), true)")

    def resize_frame(self, process, wider=0, shorter=0):
        self.on_window(process, "(r => { w.move_resize_frame(true, r.x, r.y, "
                                f"r.width + {wider}, r.height - {shorter}); return true; }})"
                                "(w.get_frame_rect())")

    def maximise(self, process, on):
        # Meta.MaximizeFlags.BOTH
        self.on_window(process, "(w.maximize(3), true)" if on else "(w.unmaximize(3), true)")

    def close(self, process):
        self.on_window(process, "(w.delete(global.get_current_time()), true)")


class GnomeX11(Gnome):
    def start_shell(self):
        start_xvfb()
        offer_the_portals()
        self.compositor = launch(["gnome-shell", "--x11", "--unsafe-mode"],
                                 **safe_spawn_environment())
        wait_for_start("the window manager", window_manager_up, self.compositor)

    def shown(self, process):
        box = self.frame(process)
        return box and within_frame(box, *frame_extents_of(process))


# Clutter's modifier masks, as global.get_pointer() gives them.
BUTTON1_MASK = 1 << 8
MODIFIER_MASKS = {42: 1 << 0, 29: 1 << 2}  # Shift, Ctrl


class RemoteDesktop(KeyCodes):
    """A mouse and keyboard for gnome-shell on Wayland: a session of mutter's
    remote desktop interface, which lives as long as this connection. Its
    pointer moves only relatively without a screen cast, and a barrier can
    hold it back (the top left corner keeps it from moving down again), so
    each move goes from where gnome-shell has the pointer, until it has it
    at the point."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.call = lambda path, interface, method, arguments: self.bus.call_sync(
            "org.gnome.Mutter.RemoteDesktop", path, interface, method, arguments, None,
            Gio.DBusCallFlags.NONE, 5000, None).unpack()
        path = self.call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                         "CreateSession", None)[0]
        self.session = lambda method, arguments=None: self.call(
            path, "org.gnome.Mutter.RemoteDesktop.Session", method, arguments)
        self.session("Start")
        # Mutter makes the devices at their first events: the pointer is
        # there once it has moved.
        self.key(42, True)  # Shift
        self.key(42, False)
        start_point = self.position()
        step = -1.0 if start_point[0] > 0 else 1.0

        def nudged():
            self.session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (step, 0.0)))
            return self.position() != start_point
        wait_for("mutter's pointer", nudged)

    def position(self):
        return tuple(gnome("return global.get_pointer().slice(0, 2);"))

    def move(self, x, y):
        """To the point, from a pixel beside it if the pointer is there: mutter
        tells a window where the pointer is over it only as it moves, and
        the window may have changed under a pointer held still."""
        if self.position() == (x, y):
            self.move_to(x + (1 if x == 0 else -1), y)
        self.move_to(x, y)

    def move_to(self, x, y):
        tries = []
        while (at := self.position()) != (x, y):
            assert len(tries) < 3, f"the pointer went from {tries} to {at}, not to {(x, y)}"
            tries.append(at)
            self.session("NotifyPointerMotionRelative",
                         GLib.Variant("(dd)", (float(x - at[0]), float(y - at[1]))))
            wait_for(f"the pointer to move from {at}", lambda: self.position() != at)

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


# Describes, in gnome-shell, an actor as the window `w`'s (or another's, or
# none's) and its box on the stage.
DESCRIBE_ACTOR = (
    "const describe = a => { if (!a) return 'nothing'; "
    "let owner = a; while (owner && !(owner instanceof imports.gi.Meta.WindowActor)) "
    "owner = owner.get_parent(); "
    "const [x, y] = a.get_transformed_position(), [width, height] = a.get_transformed_size(); "
    "return `${a.constructor.name} of ${owner === w.get_compositor_private() ? 'the window' : "
    "owner ? 'another window' : 'no window'} at ${[x, y, width, height].map(Math.round)}`; };")
UNDER_THE_POINTER = (
    f"(() => {{ {DESCRIBE_ACTOR} const Clutter = imports.gi.Clutter; "
    "const [x, y] = global.get_pointer(); "
    "const pointer = Clutter.get_default_backend().get_default_seat().get_pointer(); "
    "return `at the pointer (${x}, ${y}) a pick finds ${describe(global.stage.get_actor_at_pos("
    "Clutter.PickMode.REACTIVE, x, y))}, and the pointer is in ${describe("
    "global.stage.get_device_actor(pointer, null))}`; })()")


class GnomeWayland(Gnome):
    """gnome-shell on a headless screen, with mutter's remote desktop
    interface for the mouse and keyboard. Qt draws the window's title bar
    and borders itself, so that mutter's window holds them; as the program
    starts, they are what the window has beyond its content: borders alike
    on the left, right and bottom. Qt may draw a shadow around them too,
    outside mutter's window geometry but inside the surface: the margin
    between the two, as the program starts, is the shadow's."""

    wayland = True
    places_the_window = ("on Wayland the compositor places the window, and mutter keeps its left "
                         "edge as it widens")
    scale = 1

    def __init__(self, program, fake_input):
        super().__init__(program, fake_input)
        self.decoration = None
        self.shadow = None

    def start_shell(self):
        os.environ.update(WAYLAND_DISPLAY="wayland-gnome", XDG_SESSION_TYPE="wayland")
        offer_the_portals()
        self.compositor = launch(["gnome-shell", "--wayland", "--headless", "--no-x11",
                                  "--unsafe-mode", "--virtual-monitor",
                                  f"{1280 * self.scale}x{1024 * self.scale}",
                                  "--wayland-display", "wayland-gnome"],
                                 **safe_spawn_environment())
        wait_for_start("gnome-shell", lambda: os.path.exists(
            os.path.join(os.environ["XDG_RUNTIME_DIR"], "wayland-gnome")), self.compositor)

    def start_window(self, environment=None, **options):
        process, window = super().start_window(environment, **options)
        self.learn_decoration(process, window)
        return process, window

    def learn_decoration(self, process, window):
        self.decoration = None

        def held_still():
            frame = self.frame(process)
            width, height = extents(window)[2:]
            # Held still for a while: that no further change comes cannot be seen.
            time.sleep(0.2)
            return (frame == self.frame(process)
                    and (width, height) == extents(window)[2:] and frame)
        frame = wait_for("a window that holds still", held_still)
        width, height = extents(window)[2:]
        side = (frame[2] - width) // 2
        self.decoration = (side, side, frame[3] - height - side, side)
        geometry, surface = self.boxes(process)[:2]
        self.shadow = margins_between(surface, geometry)

    def boxes(self, process):
        """Mutter's window geometry (its frame rect: what it snaps, tiles,
        restores, resizes by its edges and takes in a window screenshot)
        and the surface's own box (the buffer rect: what the screen shows),
        each as x, y, width, height (Qt's borders are inside both, its
        shadow inside the surface's only), and
        whether gnome-shell still animates a maximise or restore of the
        window: until then the window is drawn scaled and moved, and the
        pointer meets it there."""
        return self.on_window(process, "[...[w.get_frame_rect(), w.get_buffer_rect()].map("
                                       "r => [r.x, r.y, r.width, r.height]), "
                                       "Boolean(w.get_compositor_private().__animationInfo)]")

    def shown(self, process):
        box = self.frame(process)
        if not box or not self.decoration:
            return box
        return within_frame(box, *self.decoration)

    def settled(self, process, window):
        """Mutter's geometry, the surface's box (less the shadow) and Qt's
        size agree, and the window is drawn at that place."""
        boxes = self.boxes(process)
        if not boxes:
            return False
        geometry, surface, animated = boxes
        return (within_frame(surface, *self.shadow) == tuple(geometry) and not animated
                and within_frame(geometry, *self.decoration)[2:] == extents(window)[2:])

    def takes_input_at(self, process, point):
        """Whether a pick at `point`, as mutter makes one for the pointer as
        it moves, finds the window's surface laid out at the surface's box:
        mutter has a surface's new size at its commit, but lays the surface
        out for its picks only at its next frame, later on a busy machine.
        A click in between at a part the window has just grown by goes to
        what lay there before."""
        x, y = point
        return self.on_window(process, "(() => { const a = global.stage.get_actor_at_pos("
                                       f"imports.gi.Clutter.PickMode.REACTIVE, {x}, {y}); "
                                       "let owner = a; while (owner && owner !== "
                                       "w.get_compositor_private()) owner = owner.get_parent(); "
                                       "const r = w.get_buffer_rect(), box = a && a.allocation; "
                                       "return Boolean(owner) && owner !== a "
                                       "&& Math.round(box.get_width()) === r.width "
                                       "&& Math.round(box.get_height()) === r.height; })()")

    def seen(self, process, window):
        geometry, surface, animated = self.boxes(process) or (None, None, None)
        return (f"mutter's geometry is {geometry}, the surface's box {surface} (each with Qt's "
                f"borders {self.decoration} and the surface's shadow {self.shadow}: left, right, "
                f"top, bottom), Qt's window "
                f"{extents(window)}, {'still' if animated else 'not'} animated; "
                f"{self.under_the_pointer(process)}; {super().seen(process, window)}")

    def under_the_pointer(self, process):
        """What mutter has under the pointer: what a pick there finds now,
        and the actor its pointer last entered, which gets its buttons."""
        return self.on_window(process, UNDER_THE_POINTER)

    def take_devices(self):
        self.mouse = RemoteDesktop()

    def leave_devices(self):
        self.mouse.stop()


class GnomeWaylandAtScale2(GnomeWayland):
    """As on a laptop's HiDPI screen: GNOME's own setting for one, logical
    pixels, each window drawn at the monitor's scale, on a screen of
    2560x2048 pixels."""

    scale = 2

    def start_shell(self):
        # The settings are the session's, in a key file.
        os.environ["GSETTINGS_BACKEND"] = "keyfile"
        settings = os.path.join(os.environ["HOME"], ".config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            keyfile.write("[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
        super().start_shell()

    def start_desktop(self):
        """The scale as a user sets it, once the desktop is up: gnome-shell
        48, given it as soon as its scripting answers, may never end its
        start-up."""
        super().start_desktop()
        wait_for_start("gnome-shell's start-up",
                       lambda: gnome("return !Main.layoutManager._startingUp;"), self.compositor)
        set_monitor_scale(self.scale)


DESKTOPS = {"kde-wayland": KWinWayland, "kde-x11": KWinX11, "gnome-wayland": GnomeWayland,
            "gnome-wayland-scale-2": GnomeWaylandAtScale2, "gnome-x11": GnomeX11}
