"""The real program, crashed in an X session after a press, leaves no core:
where it lowers the core limit, and where a crash collector takes cores
through a pipe, for which the limit decides nothing (stood in for by a
preloaded limit that cannot be lowered). Each way a crash can come is
tried on the handler alone by tests/crash/crash_test.cpp; this is the program's
own start-up installing it.

Usage: core_dump_test.py PROGRAM   (inside tests/harness/x_session);
KEPT_CORE_LIMIT names the preloaded library."""

import os
import resource
import signal
import sys
import tempfile

from desktops import Openbox
from session import Skip, press, run_tests, started

desktop = Openbox(os.path.abspath(sys.argv[1]))


def core_limits(pid):
    """The soft and hard core size limits of a running process."""
    with open(f"/proc/{pid}/limits") as limits:
        line = next(line for line in limits if line.startswith("Max core file size"))
    return line.split()[4:6]


def test_a_crash_writes_no_core_file():
    # Started as systemd starts a desktop's programs, with no limit on core
    # files.
    with open("/proc/sys/kernel/core_pattern") as pattern_file:
        pattern = pattern_file.read().strip()
    if pattern.startswith("|"):
        raise Skip(f"this system hands cores to a program ({pattern.split()[0]}), which would "
                   "keep a core the test cannot look into")
    if os.path.isabs(pattern):
        raise Skip(f"this system writes cores outside the working folder ({pattern}), where "
                   "the test cannot tell them from others'")

    def unlimited_cores():
        resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    for name, preload, limits in [("the limit lowered", {}, ["0", "0"]),
                                  ("the limit kept", {"LD_PRELOAD": os.environ["KEPT_CORE_LIMIT"]},
                                   ["unlimited", "unlimited"])]:
        with tempfile.TemporaryDirectory() as folder:
            process, window = desktop.start_window(cwd=folder, preexec_fn=unlimited_cores,
                                                   extra_environment=preload)
            press(desktop, process, window, 1)
            assert core_limits(process.pid) == limits, \
                f"{name}: core limits {core_limits(process.pid)}"
            os.kill(process.pid, signal.SIGSEGV)
            _, status = os.waitpid(process.pid, 0)
            started.remove(process)
            assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGSEGV, \
                f"{name}: status {status:#x}, not the end by SIGSEGV"
            written = os.listdir(folder)
            assert not os.WCOREDUMP(status) and not written, \
                f"{name}: the crash dumped core ({sorted(written)} in the working folder)"


def main():
    return run_tests(globals(), sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
