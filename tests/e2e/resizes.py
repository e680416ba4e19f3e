"""The scenario "each press shows its field, whatever sized the window
before": someone else sizes the window, after a number of presses, then
the user presses three times. Its cases are these, for every desktop and
for Wine; the window tests' rows (tests/window/window_test.cpp) bear
the same names. A case that keeps a width of the user's gives it back; a
desktop's test may leave a case out, saying why.

A case sizes the window of `process` through `desktop` (desktops.py's
Desktop), given a field's height on the screen (None before any press),
and gives back the width it kept, if any."""

from accessibility import button, extents, fields, in_view
from runner import wait_for
from steps import press, press_exit


def untouched(desktop, process, window, field_height):
    return None


def widened_by_4_px(desktop, process, window, field_height):
    width = desktop.shown_size(process)[0]
    desktop.widen(process, window, 4)
    return width + 4


def maximised_and_restored(desktop, process, window, field_height):
    desktop.maximise_and_restore(process, window)
    return None


def made_shorter_by_three_fields(desktop, process, window, field_height):
    """The user keeps the width, which holds the scroll bar the shorter
    window brings."""
    width = desktop.shown_size(process)[0]
    desktop.make_shorter(process, window, round(3 * field_height))
    return width


RESIZES = [("untouched", 0, untouched), ("widened by 4 px", 0, widened_by_4_px),
           ("maximised and restored", 0, maximised_and_restored),
           ("made shorter by hand after five fields", 5, made_shorter_by_three_fields)]


def resize_cases(left_out=None):
    """(name, presses before, resize) for every case but those `left_out`,
    a mapping of a case's name to why the test leaves it out; each one left
    out is named as a skipped case, with its reason."""
    left_out = left_out or {}
    assert set(left_out) <= {name for name, _, _ in RESIZES}, f"cases: {sorted(left_out)}"
    for name, why in left_out.items():
        print(f"SKIP the resize case {name!r}: left out, {why}")
    return [case for case in RESIZES if case[0] not in left_out]


def every_field_in_view_above_exit(desktop, process, window):
    """Each field whole in the scroll area's viewport and the window, above
    "Exit", and the window shown as the program has it."""
    exit_top = extents(button(window, "Exit"))[1]
    return all(in_view(field) and extents(field)[1] + extents(field)[3] <= exit_top
               for field in fields(window)) and desktop.settled(process, window)


def presses_after(desktop, name, presses_before, resize):
    """The user presses `presses_before` times, someone else sizes the window
    (`resize`), then the user presses three times: every field must be in
    view above Exit after each, and the window as wide as given until the
    first press and no narrower after.
    The sizes the window system shows, once it shows the window as the
    program has it after the resize and after each press, and a field's
    height."""
    process, window = desktop.start_window()
    for count in range(1, presses_before + 1):
        press(desktop, process, window, count)
    field_height = desktop.on_screen(process, fields(window)[0])[3] if presses_before else None
    kept_width = resize(desktop, process, window, field_height)
    wait_for(f"{name}: the window shown as the program has it",
             lambda: desktop.settled(process, window), seen=lambda: desktop.seen(process, window))
    sizes = [desktop.shown_size(process)]
    given = kept_width or sizes[0][0]
    assert sizes[0][0] == given, f"{name}: the window did not keep the width of {given} given"
    try:
        for count in range(presses_before + 1, presses_before + 4):
            press(desktop, process, window, count)
            wait_for(f"{name}: every field in view above Exit after press {count}",
                     lambda: every_field_in_view_above_exit(desktop, process, window),
                     seen=lambda: desktop.seen(process, window))
            sizes.append(desktop.shown_size(process))
        field_height = extents(fields(window)[0])[3]
        assert sizes[-1][0] >= given, f"{name}: narrower than given"
        press_exit(desktop, process, window)
    finally:
        print(f"{name}: given a width of {given}, shown "
              + ", then ".join(f"{w}x{h}" for w, h in sizes))
    return sizes, field_height
