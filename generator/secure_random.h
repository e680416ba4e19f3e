#pragma once

#include <cstddef>
#include <span>

// Fills `bytes` from the operating system's cryptographically secure source,
// or throws std::system_error carrying the system's error.
void fillSecureRandom(std::span<unsigned char> bytes);

// Overwrites memory with zeros in a way the optimiser may not remove, so
// that no random bytes or pool order outlive the call that used them.
void wipe(void* data, std::size_t size);
