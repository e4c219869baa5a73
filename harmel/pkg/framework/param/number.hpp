#pragma once
// Reading typed numbers: decimal and exponent notation, "inf", "infinity" and "nan" in any case.
// White space is not trimmed; hexadecimal forms are not accepted.

#include <string_view>

#include "support/error.hpp"

namespace harmel::framework::param::detail {

// The number the whole text spells, or "parsing <text>: invalid syntax" / "parsing <text>: value
// out of range" (a magnitude beyond the largest double; a too-small one reads as 0 or a
// subnormal). Locale-free. [main-thread]
support::Result<double> ParseFloat(std::string_view text);

}  // namespace harmel::framework::param::detail
