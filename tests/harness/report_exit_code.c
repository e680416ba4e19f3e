/* report-exit-code COMMAND...: runs COMMAND, a Windows command line, waits
 * for it to end and writes "exit code N" to the standard output, N being the
 * exit code Windows keeps for it, then ends with that code too.
 *
 * Under Wine the Unix status of a program cannot be trusted to carry its
 * exit code: once a process has ended, wineserver gives its Unix process
 * half a second to go and then kills it (SIGKILL), which on a busy machine
 * it can miss. The line is written before this program ends, so that a later
 * kill of this program does not lose it. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

/* The command line after this program's own name, which Windows reads up
 * to the closing quote if it starts with one, otherwise up to the first
 * blank, and the blanks after it. */
static wchar_t* after_own_name(wchar_t* line)
{
    if (*line == L'"') {
        wchar_t* closing = wcschr(line + 1, L'"');
        line = closing ? closing + 1 : line + wcslen(line);
    } else {
        line += wcscspn(line, L" \t");
    }
    return line + wcsspn(line, L" \t");
}

static int fail(const char* what, const wchar_t* command)
{
    fprintf(stderr, "report-exit-code: %s %ls: error %lu\n", what, command, GetLastError());
    return 2;
}

int main(void)
{
    wchar_t* command = after_own_name(GetCommandLineW());
    if (!*command) {
        fputs("usage: report-exit-code COMMAND...\n", stderr);
        return 2;
    }
    STARTUPINFOW startup = {.cb = sizeof startup};
    PROCESS_INFORMATION started;
    if (!CreateProcessW(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &started))
        return fail("cannot start", command);
    CloseHandle(started.hThread);
    DWORD code;
    if (WaitForSingleObject(started.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(started.hProcess, &code))
        return fail("cannot wait for", command);
    /* One write, without the C library's buffer or its text mode's \r. */
    char line[32];
    DWORD length = (DWORD)snprintf(line, sizeof line, "exit code %lu\n", code), written;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, length, &written, NULL) ||
        written != length)
        return fail("cannot write the exit code of", command);
    return (int)code;
}
