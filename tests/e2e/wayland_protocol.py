"""The program's side of the Wayland protocol, as libwayland logs it with
WAYLAND_DEBUG=client: the commits of its window's surface, the window
geometry it sets and the configures it is sent. The log comes through a
pipe and is kept in memory, never written or printed anywhere, Qt's own
messages in it too: libwayland logs the messages' arguments, and although
none of those the program sends holds a field's text, a test checks that
(holds_none_of)."""

import re
import threading

# "[stamp] {queue} -> interface#id.message(arguments)": the queue's name,
# and # rather than @ before an object's number, since libwayland 1.23; the
# arrow on a request.
MESSAGE = re.compile(
    r"^\[\s*[\d.]+\]\s+(?:\{[^}]*\}\s+)?(->\s+)?(\w+)[@#](\d+)\.(\w+)\((.*)\)\s*$")
OBJECT = re.compile(r"(\w+)[@#](\d+)")


def objects(arguments):
    return [f"{interface}@{number}" for interface, number in OBJECT.findall(arguments)]


class Message:
    def __init__(self, request, interface, number, name, arguments):
        self.request, self.object, self.name = request, f"{interface}@{number}", name
        self.arguments = arguments

    def numbers(self):
        return [int(n) for n in re.findall(r"-?\d+", OBJECT.sub("", self.arguments))]


class ProtocolLog:
    """The messages of the program whose stderr is `pipe`, read as they
    come, so that the program never waits on a full pipe."""

    def __init__(self, pipe):
        self.messages, self._text, self._lock = [], [], threading.Lock()
        self._reader = threading.Thread(target=self._read, args=(pipe,), daemon=True)
        self._reader.start()

    def _read(self, pipe):
        for raw in pipe:
            line = raw.decode(errors="replace")
            found = MESSAGE.match(line)
            with self._lock:
                self._text.append(line)
                if found:
                    self.messages.append(Message(bool(found[1]), *found.group(2, 3, 4, 5)))

    def holds_none_of(self, texts):
        with self._lock:
            return not any(text in line for line in self._text for text in texts)

    def mark(self):
        """Where the messages stand now, to look at those that come after."""
        with self._lock:
            return len(self.messages)

    def window_since(self, mark):
        """What happened to the window (its first toplevel) since `mark`:
        its surface's commits, the sizes it was configured to (xdg_toplevel's
        configure) and the window geometries it set, in order, and whether
        the newest configure has been acknowledged and committed after."""
        with self._lock:
            messages = list(self.messages)
        wl_surfaces = {}  # of each xdg_surface
        toplevel = xdg_surface = wl_surface = None
        for message in messages:
            if message.request and message.name == "get_xdg_surface":
                new, surface = objects(message.arguments)
                wl_surfaces[new] = surface
            elif message.request and message.name == "get_toplevel" and toplevel is None:
                toplevel = objects(message.arguments)[0]
                xdg_surface, wl_surface = message.object, wl_surfaces.get(message.object)
        assert toplevel, f"no window in the protocol log's {len(messages)} messages"

        def found(request, name, target, numbers=slice(None)):
            return [(i, m.numbers()[numbers]) for i, m in enumerate(messages[mark:])
                    if m.request == request and m.name == name and m.object == target]
        commits = [i for i, _ in found(True, "commit", wl_surface)]
        configures = found(False, "configure", toplevel, slice(0, 2))
        geometries = found(True, "set_window_geometry", xdg_surface, slice(2, 4))
        serials = found(False, "configure", xdg_surface)
        acks = found(True, "ack_configure", xdg_surface)
        answered = bool(serials) and any(
            serial == serials[-1][1] and any(c > i for c in commits) for i, serial in acks)
        return Window(len(commits), configures, geometries, answered)


class Window:
    """What window_since found; `own_sizes` are the window geometries the
    program set at a size of its own, other than that of the newest
    configure it had been sent before."""

    def __init__(self, commits, configures, geometries, answered):
        self.commits, self.answered = commits, answered
        self.configures = [size for _, size in configures]
        self.geometries = [size for _, size in geometries]
        self.own_sizes = []
        for at, size in geometries:
            sent_before = [sent for sent_at, sent in configures if sent_at < at]
            if sent_before and size != sent_before[-1]:
                self.own_sizes.append(size)

    def __str__(self):
        def sizes(found, shown=6):
            listed = ", ".join(f"{w}x{h}" for w, h in found[:shown]) or "none"
            return listed + (f", … ({len(found)} in all)" if len(found) > shown else "")
        return (f"{self.commits} commits, configures to {sizes(self.configures)}, window "
                f"geometry set to {sizes(self.geometries)}")
