#pragma once

#include <string_view>
#include <vector>

// While watched, every block that the C library's free() takes back, or that
// realloc() moves away from, is copied before it goes, so that a test can
// ask whether freed memory still held a secret. For glibc, linked into the
// test program in place of its free() and realloc().

// Starts a watch afresh, forgetting the blocks of the one before.
void watchFreedBlocks();
void stopWatchingFreedBlocks();

// The blocks freed during the watch, each as it was when freed (a block
// that realloc() grew in place is all zeros). Fails the test if the watch
// saw more than it could keep.
std::vector<std::string_view> freedBlocks();

// Whether `block` holds the first `characters` of `text` in order, one every
// `stride` bytes for some stride from 1 to 64 (`text` one byte a character).
bool holdsSpread(std::string_view block, std::string_view text, std::size_t characters);
