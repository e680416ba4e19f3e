#include "failing_random_source.h"

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

namespace {

bool broken = false;

// What Windows answers for an algorithm it cannot serve.
constexpr NTSTATUS notSupported = static_cast<NTSTATUS>(0xC00000BB);

using GenRandom = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

// The system's BCryptGenRandom, looked up at run time: this program's own
// definition below stands in for the import.
GenRandom systemGenRandom()
{
    static const auto real = reinterpret_cast<GenRandom>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"bcrypt.dll"), "BCryptGenRandom")));
    return real;
}

} // namespace

void breakSystemRandomSource(bool isBroken)
{
    broken = isBroken;
}

std::error_code brokenSourceError()
{
    return {ERROR_NOT_SUPPORTED, std::system_category()};
}

// Linked into the test program, this definition takes the place of the one
// in bcrypt's import library for the generator, so its failure path runs
// against the real call site; otherwise it asks the system.
NTSTATUS WINAPI BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG length,
                                ULONG flags)
{
    if (broken)
        return notSupported;
    return systemGenRandom()(algorithm, buffer, length, flags);
}
