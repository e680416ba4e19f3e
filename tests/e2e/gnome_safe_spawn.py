"""gnome-shell 43 spawns ibus-daemon at its start with a JavaScript function
for the forked child to run before it becomes ibus-daemon. A fork copies
only the forking thread: when another thread held GLib's type lock at that
moment, as it may on a busy machine, the child waits for that lock
forever, the shell's main thread waits for the child, and the shell never
answers again. Later gnome-shells do that setup in C. The session's shell
runs the same IBus manager without the function, as a GLib resource
overlay of the one it carries, where its own has it."""

import os
import re
import shutil
import subprocess

IBUS_MANAGER = "/org/gnome/shell/misc/ibusManager.js"
# The child setup function, as gnome-shell 43 passes it to GLib.spawn_async;
# all it does is give the child the open-file limit the shell started with.
SCRIPT_IN_FORK = re.compile(r"\(\) => \{\s*try \{\s*global\.context\.restore_rlimit_nofile\(\);"
                            r"\s*\} catch \(err\) \{\s*\}\s*\}")


def shell_library():
    """The library that holds gnome-shell 43's JavaScript, as gnome-shell
    loads it, or None: later gnome-shells link none of that name."""
    linked = subprocess.run(["ldd", shutil.which("gnome-shell")], check=True, capture_output=True,
                            text=True).stdout
    return next((line.split("=> ")[1].split(" (")[0] for line in linked.splitlines()
                 if line.strip().startswith("libgnome-shell.so")), None)


def gresource(*arguments):
    return subprocess.run(["gresource", *arguments], check=True, capture_output=True,
                          text=True).stdout


def safe_spawn_environment():
    """The environment in which gnome-shell spawns without JavaScript in the
    child: with the overlay (written into the session's home) where the
    shell's IBus manager has the function, else none."""
    library = shell_library()
    if library is None or IBUS_MANAGER not in gresource("list", library).split():
        return {}
    code, found = SCRIPT_IN_FORK.subn("null", gresource("extract", library, IBUS_MANAGER))
    if not found:
        return {}
    overlay = os.path.join(os.environ["HOME"], os.path.basename(IBUS_MANAGER))
    with open(overlay, "w") as file:
        file.write(code)
    return {"G_RESOURCE_OVERLAYS": f"{IBUS_MANAGER}={overlay}"}
