#pragma once

#include <system_error>

// Makes the system's random source fail, for the code in this test program,
// the way the real call fails; or work again.
void breakSystemRandomSource(bool broken);

// The error the system reports while the source is broken.
std::error_code brokenSourceError();
