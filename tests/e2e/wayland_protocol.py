"""The program's side of the Wayland protocol, as libwayland logs it with
WAYLAND_DEBUG=client: the commits of its window's surface, the window
geometry it sets and the configures it is sent. The log comes through a
pipe and is kept in memory, never written anywhere: libwayland logs the
messages' arguments, and although none of those the program sends holds
a field's text, a test checks that (holds_none_of). Lines that are not
protocol messages (Qt's warnings) go on to the test's output."""

import re
import sys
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
            if not found:
                sys.stderr.write(line)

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
        surface = toplevel = None
        surfaces = {}
        for message in messages:
            if message.request and message.name == "get_xdg_surface":
                xdg_surface, wl_surface = objects(message.arguments)
                surfaces[xdg_surface] = wl_surface
            elif message.request and message.name == "get_toplevel" and toplevel is None:
                surface = (message.object, surfaces.get(message.object))
                toplevel = objects(message.arguments)[0]
        assert toplevel, f"no window in the protocol log's {len(messages)} messages"
        after = messages[mark:]
        commits = [i for i, m in enumerate(after)
                   if m.request and m.name == "commit" and m.object == surface[1]]
        configures = [(i, m.numbers()[:2]) for i, m in enumerate(after)
                      if not m.request and m.name == "configure" and m.object == toplevel]
        geometries = [(i, m.numbers()[2:4]) for i, m in enumerate(after)
                      if m.request and m.name == "set_window_geometry" and m.object == surface[0]]
        serials = [(i, m.numbers()[0]) for i, m in enumerate(after)
                   if not m.request and m.name == "configure" and m.object == surface[0]]
        acks = [(i, m.numbers()[0]) for i, m in enumerate(after)
                if m.request and m.name == "ack_configure" and m.object == surface[0]]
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
        def sizes(found):
            return ", ".join(f"{w}x{h}" for w, h in found) or "none"
        return (f"{self.commits} commits, configures to {sizes(self.configures)}, window "
                f"geometry set to {sizes(self.geometries)}")
