"""Sets the scale of gnome-shell's one monitor, as GNOME's display settings
do, through mutter's DisplayConfig interface on the session bus, and waits
until mutter has it.

Usage: gnome_monitor_scale.py SCALE"""

import sys
import time

from gi.repository import Gio, GLib


def call(bus, method, arguments=None):
    return bus.call_sync("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                         "org.gnome.Mutter.DisplayConfig", method, arguments, None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def logical_scales(bus):
    return [monitor[2] for monitor in call(bus, "GetCurrentState")[2]]


def main():
    scale = float(sys.argv[1])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    serial, monitors, _, _ = call(bus, "GetCurrentState")
    (connector, _, _, _), modes, _ = monitors[0]
    mode = next(mode for mode in modes if mode[6].get("is-current"))
    if scale not in mode[5]:
        print(f"gnome_monitor_scale: {connector} offers the scales {mode[5]}, not {scale}",
              file=sys.stderr)
        return 1
    call(bus, "ApplyMonitorsConfig", GLib.Variant(
        "(uua(iiduba(ssa{sv}))a{sv})",
        (serial, 1, [(0, 0, scale, 0, True, [(connector, mode[0], {})])], {})))  # 1: for now
    for _ in range(100):
        if logical_scales(bus) == [scale]:
            return 0
        time.sleep(0.1)
    print(f"gnome_monitor_scale: the scales are still {logical_scales(bus)}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
