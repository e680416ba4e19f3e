"""The scale of gnome-shell's one monitor, set as GNOME's display settings
set it, through mutter's DisplayConfig interface on the session bus."""

from gi.repository import Gio, GLib

from runner import wait_for


def call(bus, method, arguments=None):
    return bus.call_sync("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                         "org.gnome.Mutter.DisplayConfig", method, arguments, None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def logical_scales(bus):
    return [monitor[2] for monitor in call(bus, "GetCurrentState")[2]]


def set_monitor_scale(scale):
    """Sets it, and waits until mutter has it."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    serial, monitors, _, _ = call(bus, "GetCurrentState")
    (connector, _, _, _), modes, _ = monitors[0]
    mode = next(mode for mode in modes if mode[6].get("is-current"))
    assert scale in mode[5], f"{connector} offers the scales {mode[5]}, not {scale}"
    call(bus, "ApplyMonitorsConfig", GLib.Variant(
        "(uua(iiduba(ssa{sv}))a{sv})",
        (serial, 1, [(0, 0, float(scale), 0, True, [(connector, mode[0], {})])], {})))  # 1: for now
    wait_for(f"mutter's monitor at scale {scale}", lambda: logical_scales(bus) == [scale],
             seen=lambda: f"the scales are {logical_scales(bus)}")
