#pragma once

// Makes the system's random source fail with `error` (an errno value) for
// the code in this test program, or work again with 0.
void failGetrandomWith(int error);
