#include "secure_random.h"

#include <algorithm>
#include <limits>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // keep std::min and std::numeric_limits::max usable
#endif
#include <windows.h>
// windows.h first: bcrypt.h and winternl.h rely on its types.
#include <bcrypt.h>
#include <winternl.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#endif

#ifdef _WIN32

void fillSecureRandom(std::span<unsigned char> bytes)
{
    // BCryptGenRandom takes a 32-bit length, so larger buffers go in pieces.
    while (!bytes.empty()) {
        const auto chunk = static_cast<ULONG>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max()));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, bytes.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            const auto error = static_cast<int>(RtlNtStatusToDosError(status));
            throw std::system_error(error, std::system_category(), "BCryptGenRandom");
        }
        bytes = bytes.subspan(chunk);
    }
}

void wipe(void* data, std::size_t size)
{
    SecureZeroMemory(data, size);
}

#else

void fillSecureRandom(std::span<unsigned char> bytes)
{
    // getrandom may return fewer bytes than asked for large requests or when
    // a signal arrives; it never returns bytes before the pool is seeded.
    while (!bytes.empty()) {
        const ssize_t got = getrandom(bytes.data(), bytes.size(), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        bytes = bytes.subspan(static_cast<std::size_t>(got));
    }
}

void wipe(void* data, std::size_t size)
{
    explicit_bzero(data, size);
}

#endif
