// One branch per system: a core dump holds every password in the fields,
// and under systemd the limit the program inherits is often unlimited.
#include "core_dumps.h"

#if defined(_WIN32)

// Windows writes no core file of its own accord: what a crash leaves is in
// the hands of Windows Error Reporting.
void disableCoreDumps() {}

#elif defined(__unix__) || defined(__APPLE__)

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

void disableCoreDumps()
{
    // The hard limit too, so that nothing the program loads can raise it again.
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0)
        std::fprintf(stderr,
                     "Password Generator cannot turn off core dumps (%s): a crash may "
                     "write its passwords to disk.\n",
                     std::strerror(errno));
}

#else
#error "window/core_dumps.cpp does not know how this system limits core dumps: add its branch"
#endif
