"""The program's window in the accessibility tree, as a screen reader reads
it (AT-SPI): its frames, widgets, their boxes and what is in view."""

import pyatspi

from runner import wait_for
from texts import TITLE


def focused(window):
    """The name of the widget with the keyboard focus: a click gives it to a
    button as it presses it."""
    return next((node.name for node in pyatspi.findAllDescendants(
        window, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))), None)


def titled_frames(process):
    """The frames of `process` in the accessibility tree that bear the
    program's title: its window, and its message if one is shown."""
    return [frame for app in pyatspi.Registry.getDesktop(0)
            if app is not None and app.get_process_id() == process.pid
            for frame in app if frame is not None and frame.name == TITLE]


def window_of(process):
    """The program's frame in the accessibility tree."""
    return wait_for("the window in the accessibility tree",
                    lambda: next(iter(titled_frames(process)), None))


def descendants(window, role):
    return pyatspi.findAllDescendants(window, lambda node: node.getRole() == role)


def button(window, caption):
    return wait_for(f'the "{caption}" button', lambda: next(
        (b for b in descendants(window, pyatspi.ROLE_PUSH_BUTTON) if b.name == caption), None))


def fields(window):
    return [f for f in descendants(window, pyatspi.ROLE_TEXT)
            if f.getState().contains(pyatspi.STATE_EDITABLE)
            and f.getState().contains(pyatspi.STATE_SHOWING)]


def scroll_bar(window):
    """The fields' scroll bar, if it shows."""
    return next((bar for bar in descendants(window, pyatspi.ROLE_SCROLL_BAR)
                 if bar.getState().contains(pyatspi.STATE_SHOWING)), None)


def text_of(node):
    return node.queryText().getText(0, -1)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def in_view(node):
    """Whether all of a widget's box is inside the box of each of its
    ancestors up to the window: the accessibility tree gives a clipped
    widget's whole box, and the scroll area's box is the part shown."""
    x, y, width, height = extents(node)
    ancestor = node.parent
    while ancestor is not None and ancestor.getRole() != pyatspi.ROLE_APPLICATION:
        ax, ay, aw, ah = extents(ancestor)
        if x < ax or y < ay or x + width > ax + aw or y + height > ay + ah:
            return False
        ancestor = ancestor.parent
    return True


def in_view_above_exit(window):
    """Whether the newest field is shown whole, above "Exit"."""
    newest = fields(window)[-1]
    _, y, _, height = extents(newest)
    return in_view(newest) and y + height <= extents(button(window, "Exit"))[1]
