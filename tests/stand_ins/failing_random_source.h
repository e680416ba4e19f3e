#pragma once

#include <cstddef>
#include <system_error>

// Makes the system's random source fail, for the code in this test program,
// the way the real call fails; or work again.
void breakSystemRandomSource(bool broken);

// The error the system reports while the source is broken.
std::error_code brokenSourceError();

#ifndef _WIN32
// getrandom may deliver fewer bytes than asked for, or be interrupted by a
// signal before it delivers any (EINTR). These make it do so, for the code
// in this test program: at most `most` bytes a call (0: as many as asked
// for), and the next `count` calls interrupted.
void limitSystemRandomReads(std::size_t most);
void interruptSystemRandomSource(int count);

// The calls made and the bytes delivered since the last limit was set.
struct RandomSourceUse {
    int calls = 0;
    std::size_t bytes = 0;
};
RandomSourceUse systemRandomSourceUse();
#endif
