#include "failing_random_source.h"

#include <cerrno>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool broken = false;
}

void breakSystemRandomSource(bool isBroken)
{
    broken = isBroken;
}

std::error_code brokenSourceError()
{
    return {EIO, std::generic_category()};
}

// Linked into the test program, this definition takes the place of the C
// library's for the generator, so its failure path runs against the real
// call site; otherwise it asks the kernel directly.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags)
{
    if (broken) {
        errno = EIO;
        return -1;
    }
    return syscall(SYS_getrandom, buffer, length, flags);
}
