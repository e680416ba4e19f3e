#pragma once

// Allows the process no core dump, so that a crash cannot write the
// passwords of the run to disk. Where the system refuses, it says so on
// stderr and the program goes on.
void disableCoreDumps();
