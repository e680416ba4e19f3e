#pragma once

#include <set>
#include <string_view>

// The pool written out again here rather than taken from the generator, so
// that a changed or reordered pool shows up as a failure.
constexpr std::string_view passwordPool = "abcdefghijklmnopqrstuvxyz"
                                          "ABCDEFGHIJKLMNOPQRSTUVXYZ"
                                          "0123456789"
                                          "[]{}()*/,.@$";

// Ten characters of the pool, none repeated.
inline bool isPassword(std::string_view text)
{
    const std::set<char> distinct(text.begin(), text.end());
    return text.size() == 10 && distinct.size() == 10 &&
           text.find_first_not_of(passwordPool) == std::string_view::npos;
}
