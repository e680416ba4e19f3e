#include "failing_random_source.h"

#include <algorithm>
#include <cerrno>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool broken = false;
std::size_t mostPerCall = 0;
int interruptions = 0;
RandomSourceUse use;
} // namespace

void breakSystemRandomSource(bool isBroken)
{
    broken = isBroken;
}

std::error_code brokenSourceError()
{
    return {EIO, std::generic_category()};
}

void limitSystemRandomReads(std::size_t most)
{
    mostPerCall = most;
    use = {};
}

void interruptSystemRandomSource(int count)
{
    interruptions = count;
}

RandomSourceUse systemRandomSourceUse()
{
    return use;
}

// Linked into the test program, this definition takes the place of the C
// library's for the generator, so its failure paths run against the real
// call site; otherwise it asks the kernel directly.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags)
{
    ++use.calls;
    if (broken) {
        errno = EIO;
        return -1;
    }
    if (interruptions > 0) {
        --interruptions;
        errno = EINTR;
        return -1;
    }
    const size_t asked = mostPerCall > 0 ? std::min(length, mostPerCall) : length;
    const auto got = static_cast<ssize_t>(syscall(SYS_getrandom, buffer, asked, flags));
    if (got > 0)
        use.bytes += static_cast<std::size_t>(got);
    return got;
}
