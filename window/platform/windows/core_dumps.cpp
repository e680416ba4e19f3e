#include "core_dumps.h"

// Windows writes no core file of its own accord: what a crash leaves is in
// the hands of Windows Error Reporting.
void disableCoreDumps() {}
