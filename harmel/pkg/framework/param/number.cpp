#include "harmel/pkg/framework/param/number.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "support/format.hpp"

namespace harmel::framework::param::detail {

namespace {

bool equalFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

support::Error syntaxError(std::string_view text) {
  return support::Errorf("parsing %q: invalid syntax", text);
}

support::Error rangeError(std::string_view text) {
  return support::Errorf("parsing %q: value out of range", text);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the well-formed decimal text (no sign) lies above the double range rather than below
// it: its decimal exponent, counted from the first non-zero digit, is positive.
bool overflows(std::string_view s) {
  long long exp10 = 0;  // position of the decimal point relative to the first significant digit
  bool seenPoint = false, seenDigit = false;
  size_t i = 0;
  for (; i < s.size() && (isDigit(s[i]) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      seenPoint = true;
      continue;
    }
    if (!seenDigit && s[i] == '0') {
      if (seenPoint) --exp10;
      continue;
    }
    seenDigit = true;
    if (!seenPoint) ++exp10;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    long long e = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      if (e < 1000000000) e = e * 10 + (s[i] - '0');
    }
    exp10 += neg ? -e : e;
  }
  return exp10 > 0;
}

}  // namespace

support::Result<double> ParseFloat(std::string_view text) {
  std::string_view s = text;
  bool neg = false, hasSign = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    hasSign = true;
    s.remove_prefix(1);
  }
  if (s.empty()) return syntaxError(text);
  if (equalFoldASCII(s, "inf") || equalFoldASCII(s, "infinity")) {
    return neg ? -std::numeric_limits<double>::infinity()
               : std::numeric_limits<double>::infinity();
  }
  if (!hasSign && equalFoldASCII(s, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // Only the plain decimal form from here on (from_chars would also take "nan(...)" and the like).
  if (!isDigit(s[0]) && s[0] != '.') return syntaxError(text);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ptr != s.data() + s.size()) return syntaxError(text);
  if (r.ec == std::errc::invalid_argument) return syntaxError(text);
  if (r.ec == std::errc::result_out_of_range) {
    if (overflows(s)) return rangeError(text);
    v = 0;  // below the smallest subnormal
  }
  return neg ? -v : v;
}

}  // namespace harmel::framework::param::detail
