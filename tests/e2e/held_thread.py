"""One thread of a program the test started, held through ptrace while the
rest of the program runs on: what a busy machine does to a thread it leaves
without a processor, at a moment the test chooses. Linux on x86-64 only;
elsewhere, or where ptrace is refused, a test that needs it is skipped.
Reads nothing of the program's memory: only where a thread stands, from
/proc."""

import ctypes
import errno
import os
import platform
import signal
from collections import deque

from runner import Skip

PTRACE_DETACH = 17
PTRACE_SYSCALL = 24
PTRACE_SEIZE = 0x4206
PTRACE_INTERRUPT = 0x4207
PTRACE_GET_SYSCALL_INFO = 0x420e
SYSTEM_CALL_ENTRY = 1
PTRACE_O_TRACESYSGOOD = 1
PTRACE_EVENT_STOP = 128
WAIT_FOR_ANY_THREAD = 0x40000000  # __WALL
SYSTEM_CALL_STOP = signal.SIGTRAP | 0x80
# x86-64's numbers of the system calls a test waits for.
WRITE = 1
POLL = 7
PPOLL = 271
FUTEX = 202
FUTEX_WAIT, FUTEX_WAIT_BITSET = 0, 9
FUTEX_OPERATION = 0x7f  # less the flags



class SystemCallInfo(ctypes.Structure):
    """struct ptrace_syscall_info, as far as a system call's entry."""
    _fields_ = [("op", ctypes.c_uint8), ("pad", ctypes.c_uint8 * 3), ("arch", ctypes.c_uint32),
                ("instruction_pointer", ctypes.c_uint64), ("stack_pointer", ctypes.c_uint64),
                ("nr", ctypes.c_uint64), ("args", ctypes.c_uint64 * 6)]


libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.restype = ctypes.c_long
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]


def ptrace(request, tid, data=0):
    if libc.ptrace(request, tid, None, ctypes.c_void_p(data)) == -1:
        error = ctypes.get_errno()
        raise OSError(error, f"ptrace {request:#x} of thread {tid}: {os.strerror(error)}")


def threads(pid):
    """The program's threads, in the order they were started: (id, name)."""
    found = []
    for tid in sorted(os.listdir(f"/proc/{pid}/task"), key=int):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as comm:
                found.append((int(tid), comm.read().strip()))
        except OSError:
            pass  # the thread has ended
    return found


def system_call(pid, tid):
    """The system call a thread is in, as its number and arguments, or None
    while it runs or once it has ended."""
    try:
        with open(f"/proc/{pid}/task/{tid}/syscall") as call:
            fields = call.read().split()
    except OSError:
        return None
    if not fields or not fields[0].lstrip("-").isdigit():
        return None
    return int(fields[0]), [int(argument, 16) for argument in fields[1:7]]


def system_call_number(pid, tid):
    call = system_call(pid, tid)
    return call[0] if call else None


def waits_with_no_limit(pid, tid):
    """Whether a thread waits in a futex with no time limit: on a lock, or
    on a condition with no timeout, not on one it gives up on."""
    call = system_call(pid, tid)
    return call is not None and call[0] == FUTEX and call[1][3] == 0


class HeldThread:
    """Thread `tid` of process `pid`, stopped as it is made; `stopped_in` is
    the system call it was stopped in, if any."""

    def __init__(self, pid, tid):
        if platform.system() != "Linux" or platform.machine() != "x86_64":
            raise Skip(f"holding a thread needs Linux on x86-64, not {platform.system()} "
                       f"on {platform.machine()}")
        self.pid, self.tid = pid, tid
        try:
            ptrace(PTRACE_SEIZE, tid, PTRACE_O_TRACESYSGOOD)
        except OSError as refused:
            raise Skip(f"the system refuses to trace the program's thread: {refused}")
        self.held = True
        ptrace(PTRACE_INTERRUPT, tid)
        self._wait()
        self.stopped_in = system_call_number(pid, tid)

    def _wait(self):
        """Waits for the thread's next stop; gives back the signal to pass on
        as it goes on (none after a stop of the tracer's own)."""
        _, status = os.waitpid(self.tid, WAIT_FOR_ANY_THREAD)
        if not os.WIFSTOPPED(status):
            raise AssertionError(f"thread {self.tid} ended while held (status {status:#x})")
        stop = os.WSTOPSIG(status)
        if stop == SYSTEM_CALL_STOP or status >> 16 == PTRACE_EVENT_STOP:
            return 0
        return stop

    def system_call_stop(self):
        """At a stop at a system call: whether it is being entered, its
        number and its arguments (PTRACE_GET_SYSCALL_INFO)."""
        info = SystemCallInfo()
        if libc.ptrace(PTRACE_GET_SYSCALL_INFO, self.tid, ctypes.c_void_p(ctypes.sizeof(info)),
                       ctypes.byref(info)) == -1:
            error = ctypes.get_errno()
            raise OSError(error, f"system call of thread {self.tid}: {os.strerror(error)}")
        return info.op == SYSTEM_CALL_ENTRY, info.nr, list(info.args)

    def run_to(self, what, stop_here, timeout=20.0):
        """Lets the thread run, up to the entry to a system call for which
        `stop_here(number, arguments)` is true (`what`), and holds it there.
        A timeout says which system calls it entered last."""
        entered = deque(maxlen=8)

        def timed_out(*_):
            raise TimeoutError
        previous = signal.signal(signal.SIGALRM, timed_out)
        signal.setitimer(signal.ITIMER_REAL, timeout)
        try:
            self._run_to(stop_here, entered)
        except TimeoutError:
            raise AssertionError(f"timed out after {timeout:g} s waiting for thread {self.tid} "
                                 f"to enter {what}; the system calls it entered last: "
                                 f"{list(entered)}") from None
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, previous)

    def _run_to(self, stop_here, entered):
        passed_on = 0
        while True:
            ptrace(PTRACE_SYSCALL, self.tid, passed_on)
            passed_on = self._wait()
            if not passed_on:
                entering, number, arguments = self.system_call_stop()
                if entering:
                    entered.append(number)
                    if stop_here(number, arguments):
                        return

    def release(self):
        """Lets the thread go on; once released, it stays so. A thread that
        runs (a run that timed out) is stopped first, as detaching needs."""
        if self.held:
            self.held = False
            try:
                ptrace(PTRACE_DETACH, self.tid)
            except OSError as running:
                if running.errno != errno.ESRCH:
                    raise
                ptrace(PTRACE_INTERRUPT, self.tid)
                self._wait()
                ptrace(PTRACE_DETACH, self.tid)
