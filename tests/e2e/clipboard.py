"""The session's clipboard and primary selection, read and written as
another program does, on X or Wayland."""

import os
import subprocess


def clipboard(primary=False):
    """The clipboard's text, or with `primary` the primary selection's, from
    the session's display server; None where it holds no text."""
    if os.environ.get("WAYLAND_DISPLAY"):
        command = ["wl-paste", "--no-newline", *(["--primary"] if primary else [])]
    else:
        command = ["xclip", "-selection", "primary" if primary else "clipboard", "-o"]
    copied = subprocess.run(command, capture_output=True, text=True, timeout=5)
    return copied.stdout if copied.returncode == 0 else None


def copy_to_clipboard(text):
    """Puts `text` on the clipboard, as another program would."""
    command = (["wl-copy"] if os.environ.get("WAYLAND_DISPLAY")
               else ["xclip", "-selection", "clipboard", "-i"])
    subprocess.run(command, input=text, text=True, check=True, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
