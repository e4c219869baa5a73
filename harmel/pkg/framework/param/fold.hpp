#pragma once
// Unicode case-insensitive comparison for option names and aliases. [main-thread]
//
// Texts are UTF-8; every invalid byte reads as U+FFFD. Case data comes from the C library's
// C.UTF-8 character tables; where they are missing, only ASCII letters fold.

#include <string>
#include <string_view>

namespace harmel::framework::param::detail {

// Whether a and b are equal under simple Unicode case folding.
bool EqualFold(std::string_view a, std::string_view b);
// a with every letter lower-cased.
std::string ToLower(std::string_view a);
// a without leading and trailing Unicode white space.
std::string_view TrimSpace(std::string_view a);

}  // namespace harmel::framework::param::detail
