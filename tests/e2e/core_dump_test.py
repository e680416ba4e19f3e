"""The real program, crashed in an X session after a press, leaves no core:
where it lowers the core limit, and where a crash collector takes cores
through a pipe, for which the limit decides nothing (stood in for by a
preloaded limit that cannot be lowered). Each way a crash can come is
tried on the handler alone by tests/crash/crash_test.cpp; this is the program's
own start-up installing it.

Usage: core_dump_test.py PROGRAM   (inside tests/harness/x_session);
KEPT_CORE_LIMIT names the preloaded library, CRASH_TEST the crash tests'
program, which says whether the system lets a crash be told."""

import os
import resource
import signal
import subprocess
import sys
import tempfile

from desktops import Openbox
from runner import Skip, run_tests, started
from steps import press

desktop = Openbox(os.path.abspath(sys.argv[1]))


def core_limits(pid):
    """The soft and hard core size limits of a running process."""
    with open(f"/proc/{pid}/limits") as limits:
        line = next(line for line in limits if line.startswith("Max core file size"))
    return line.split()[4:6]


def reason_to_skip():
    """Why no crash can be told here, or nothing: the crash tests' own
    answer (tests/crash/crash_test.cpp), so that both skip alike."""
    answer = subprocess.run([os.environ["CRASH_TEST"], "--reason-to-skip"], capture_output=True,
                            text=True, check=True, timeout=20)
    return answer.stdout.strip()


def test_a_crash_writes_no_core_file():
    if reason := reason_to_skip():
        raise Skip(reason)

    # Started as systemd starts a desktop's programs, with no limit on core
    # files.
    def unlimited_cores():
        resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    for name, preload, limits in [("the limit lowered", {}, ["0", "0"]),
                                  ("the limit kept", {"LD_PRELOAD": os.environ["KEPT_CORE_LIMIT"]},
                                   ["unlimited", "unlimited"])]:
        if preload and (emulator := os.environ.get("EMULATOR_WRITES_CORES")):
            raise Skip(f"{name}: under {emulator}, which writes a crashed program's core itself "
                       "whatever the program has asked, no limit stands in for a crash collector")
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
