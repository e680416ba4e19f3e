#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A table row's situation as the name of its test case, which
// --gtest_filter can pick out: letters and digits kept, the rest '_'.
inline std::string caseName(std::string_view situation)
{
    std::string name;
    for (const char c : situation)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The name generator INSTANTIATE_TEST_SUITE_P takes, for rows with a `name`.
inline constexpr auto byRowName = [](const auto& info) { return caseName(info.param.name); };
