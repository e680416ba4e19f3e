"""What a process that does not answer is doing, as /proc tells it, for a
failure's message."""

import glob

STATES = {"R": "running", "S": "sleeping", "D": "waiting on a device", "Z": "a zombie",
          "T": "stopped", "t": "stopped by a debugger"}


def read(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return None


def state(pid):
    stat = read(f"/proc/{pid}/stat")
    if stat is None:
        return "gone"
    letter = stat.rsplit(b") ", 1)[1][:1].decode()
    return STATES.get(letter, letter)


def command_line(pid):
    arguments = (read(f"/proc/{pid}/cmdline") or b"").split(b"\0")
    return b" ".join(arguments).decode(errors="replace").strip()


def children(pid):
    """Its children, the ones of each of its threads."""
    found = set()
    for listed in glob.glob(f"/proc/{pid}/task/*/children"):
        found.update(int(child) for child in (read(listed) or b"").split())
    return sorted(found)


def what_runs(process):
    """Whether `process` (a subprocess.Popen) still runs, in what state, and
    each of its children, with its state and command line: a child with its
    parent's command line is a fork that has not yet become the program it
    starts."""
    status = process.poll()
    if status is not None:
        return f"{process.args[0]} (pid {process.pid}) has ended with status {status}"
    kids = [f"{child} {state(child)}: {command_line(child)}" for child in children(process.pid)]
    return (f"{process.args[0]} (pid {process.pid}) is {state(process.pid)}; its children: "
            f"{'; '.join(kids) or 'none'}")
