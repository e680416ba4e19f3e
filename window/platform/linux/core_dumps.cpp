// A core dump holds every password in the fields, and under systemd the
// limit the program inherits is often unlimited.
#include "core_dumps.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

void refuseCoreFiles()
{
    // The hard limit too, so that nothing the program loads can raise it again.
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0)
        std::fprintf(stderr,
                     "Password Generator cannot turn off core dumps (%s): a crash may "
                     "write its passwords to disk.\n",
                     std::strerror(errno));
}

// The signals whose default action dumps core (signal(7)).
constexpr int dumpingSignals[] = {SIGABRT, SIGBUS, SIGFPE,  SIGILL,  SIGQUIT,
                                  SIGSEGV, SIGSYS, SIGTRAP, SIGXCPU, SIGXFSZ};

// A crash collector that core_pattern pipes to (Ubuntu's apport) is handed
// the whole core whatever the limit says; only a process that is not
// dumpable when it dies gets none. The process stays dumpable until then,
// since the desktop portal refuses every call from one that is not.
// Only async-signal-safe calls here.
void dieWithoutCore(int signal)
{
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The handler was reset to the default action on entry, and the signal
    // is blocked until the handler returns: then it ends the process, with
    // the status the crash would have had. A fault that raised it repeats.
    raise(signal);
}

void dieWithoutCoreOnCrash()
{
    // A stack overflow leaves no stack for the handler: it runs on one of its own.
    static char handlerStack[64 * 1024];
    const stack_t stack{handlerStack, 0, sizeof handlerStack};
    if (sigaltstack(&stack, nullptr) != 0)
        std::fprintf(stderr,
                     "Password Generator cannot set aside a stack for crashes (%s): a stack "
                     "overflow may hand its passwords to a crash collector.\n",
                     std::strerror(errno));

    struct sigaction action {};
    action.sa_handler = dieWithoutCore;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : dumpingSignals)
        sigaction(signal, &action, nullptr);
}

} // namespace

void disableCoreDumps()
{
    refuseCoreFiles();
    dieWithoutCoreOnCrash();
}
