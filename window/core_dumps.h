#pragma once

// Allows the process no core dump, so that a crash cannot write the
// passwords of the run to disk: a core limit of 0 for core files, and on
// Linux a process that stops being dumpable as a crash ends it, for crash
// collectors that take the core through a pipe whatever the limit. Where
// the system refuses, it says so on stderr and the program goes on.
void disableCoreDumps();
