#pragma once

#include <string_view>

// While watched, every block that the C library's free() takes back, or that
// realloc() moves away from, is copied before it goes, so that a test can
// ask whether freed memory still held a secret. For glibc, linked into the
// test program in place of its free() and realloc().

// Starts a watch afresh, forgetting the blocks of the one before.
void watchFreedBlocks();
void stopWatchingFreedBlocks();

// Whether a block freed during the watch holds `bytes`. Fails the test if
// the watch saw more than it could keep.
bool freedBlocksHold(std::string_view bytes);
