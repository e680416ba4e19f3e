// One branch per system, each with the system's own secure source and a wipe
// the optimiser may not remove.
#if defined(__APPLE__)
#define __STDC_WANT_LIB_EXT1__ 1 // memset_s, before anything includes string.h
#endif

#include "secure_random.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX // keep std::min and std::numeric_limits::max usable
#endif
#include <windows.h>
// windows.h first: bcrypt.h and winternl.h rely on its types.
#include <bcrypt.h>
#include <winternl.h>
#elif defined(__linux__) || defined(__FreeBSD__)
#include <strings.h>
#include <sys/random.h>
#elif defined(__APPLE__)
#include <sys/random.h>
#elif defined(__OpenBSD__)
#include <unistd.h>
#else
#error "generator/secure_random.cpp knows no secure random source for this system: add its branch"
#endif

#if defined(_WIN32)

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

#elif defined(__linux__) || defined(__FreeBSD__)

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

#else // macOS, OpenBSD

void fillSecureRandom(std::span<unsigned char> bytes)
{
    // getentropy fills at most 256 bytes a call, wholly or not at all.
    constexpr std::size_t mostPerCall = 256;
    while (!bytes.empty()) {
        const std::size_t chunk = std::min(bytes.size(), mostPerCall);
        if (getentropy(bytes.data(), chunk) != 0)
            throw std::system_error(errno, std::generic_category(), "getentropy");
        bytes = bytes.subspan(chunk);
    }
}

void wipe(void* data, std::size_t size)
{
#if defined(__APPLE__)
    memset_s(data, size, 0, size);
#else
    explicit_bzero(data, size);
#endif
}

#endif
