#include "failing_getrandom.h"

#include <cerrno>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
int failure = 0;
}

void failGetrandomWith(int error)
{
    failure = error;
}

// Linked into the test program, this definition takes the place of the C
// library's for the generator, so its failure path runs against the real
// call site; otherwise it asks the kernel directly.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags)
{
    if (failure != 0) {
        errno = failure;
        return -1;
    }
    return syscall(SYS_getrandom, buffer, length, flags);
}
