"""The run of a session test's cases: starting the program (or Wine with
it) and stopping every process a case started after it, waiting for what
can be observed, the program's exit status, and the report of each case
as passed, failed or skipped."""

import faulthandler
import os
import signal
import subprocess
import sys
import time
import traceback

started = []


def start(*command, extra_environment=None, **options):
    """Starts `command` (the program, or Wine with it) with Qt's accessibility
    bridge on, as a screen reader has it; it is stopped after the test."""
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       **(extra_environment or {}))
    process = subprocess.Popen(command, env=environment, **options)
    started.append(process)
    return process


def stop_started():
    """Stops what is still going; a process started in a group of its own
    with its group, in which under Wine the programs it started stay."""
    for process in started:
        if process.poll() is None:
            if os.getpgid(process.pid) == process.pid:
                os.killpg(process.pid, signal.SIGKILL)
            else:
                process.kill()
            process.wait()
    started.clear()


def wait_for(what, probe, timeout=20.0, seen=None):
    """What `probe` returns once it is true. A timeout says how long it
    waited, what the probe last raised, if anything (the accessibility tree
    changes under us, so a probe may fail on the way), and what `seen`
    describes then."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found, error = probe(), None
        except Exception as raised:
            found, error = None, raised
        if found:
            return found
        time.sleep(0.1)
    details = [f"the probe last raised {error!r}"] if error else []
    if seen:
        try:
            details.append(seen())
        except Exception as raised:
            details.append(f"what was seen could not be read: {raised!r}")
    raise AssertionError("; ".join([f"timed out after {timeout:g} s waiting for {what}",
                                    *details]))


def check_ends_with_success(process, timeout=20, seen=None):
    """The program ends with status 0. A failure says the status it ended
    with (a negative one: the signal that ended it); a program that does
    not end is stopped, and the failure says what `seen` describes then,
    or why it could not (a window on its way out may be gone from the
    accessibility tree)."""
    try:
        status = process.wait(timeout)
    except subprocess.TimeoutExpired:
        try:
            details = seen() if seen else None
        except Exception as raised:
            details = f"what was seen could not be read: {raised!r}"
        process.kill()
        raise AssertionError("; ".join(filter(None, [f"the program did not end within {timeout} s",
                                                     details])))
    assert status == 0, f"the program ended with status {status}"


class Skip(Exception):
    """Raised by a test that cannot make its check here, with the reason."""


def run_tests(namespace, chosen, devices=None):
    """Runs every test_ function of `namespace`, or the `chosen` ones, each
    reported as passed, failed or skipped (raising Skip); every process a
    test started is stopped after it. The status is 1 if any failed or a
    chosen name is no test's, and 77 (skipped) if every one skipped. `devices`,
    a pair of functions, takes the session's input devices before the first
    test and leaves them after the last, as a desktop has them from the
    start."""
    known = [name for name in namespace if name.startswith("test_")]
    unknown = [name for name in chosen if name not in known]
    if unknown:
        print(f"no such test: {', '.join(unknown)}; the tests are {', '.join(known)}")
        return 1
    tests = [namespace[name] for name in known if not chosen or name in chosen]
    # ctest stops a session test after 300 s (tests/e2e/CMakeLists.txt), and
    # says nothing of where it was: shortly before, every thread's stack.
    faulthandler.dump_traceback_later(285, exit=True)
    take_devices, leave_devices = devices or (lambda: None, lambda: None)
    take_devices()
    failed = skipped = 0
    try:
        for test in tests:
            try:
                test()
                print(f"PASS {test.__name__}")
            except Skip as reason:
                skipped += 1
                print(f"SKIP {test.__name__}: {reason}")
            except Exception as error:  # report every case, then fail the run
                failed += 1
                print(f"FAIL {test.__name__}: {error!r}")
                traceback.print_exc()
            finally:
                stop_started()
    finally:
        leave_devices()
    print(f"{len(tests) - failed - skipped} passed, {failed} failed, {skipped} skipped")
    sys.stdout.flush()
    return 1 if failed else 77 if skipped == len(tests) else 0
