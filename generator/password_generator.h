#pragma once

#include <functional>
#include <span>
#include <string>

// Fills its buffer completely with random bytes or throws std::system_error.
using RandomFill = std::function<void(std::span<unsigned char>)>;

// One password: 10 distinct characters from the 72-character pool, drawn
// with the operating system's secure random source. Throws std::system_error
// if that source cannot be read; no partial password ever comes out.
std::string makePassword();

// The same composition, drawing its bytes from `fill` instead, so that the
// draw mechanics can be checked against scripted bytes.
std::string makePasswordFrom(const RandomFill& fill);
