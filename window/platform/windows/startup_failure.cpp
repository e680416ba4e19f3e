#include "startup_failure.h"

#include <QString>

#include <windows.h>

// A Windows program without a console has no visible stderr.
void showStartupFailure(const QString& line)
{
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(line.utf16()), L"Password Generator",
                MB_OK | MB_ICONERROR);
}
