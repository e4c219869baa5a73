#include "harmel/pkg/framework/param/fold.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "support/utf8.hpp"

namespace harmel::framework::param::detail {

namespace {

// The UTF-8 case tables, loaded once; null when the system has none.
locale_t utf8Locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

char32_t lower(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + ('a' - 'A') : r;
  locale_t loc = utf8Locale();
  if (!loc) return r;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(r), loc));
}

char32_t upper(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') ? r - ('a' - 'A') : r;
  locale_t loc = utf8Locale();
  if (!loc) return r;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(r), loc));
}

// Simple case folding: lower of upper joins the variant forms (long s, final sigma, Kelvin
// sign, ...) to one representative. The dotted and dotless i fold only to themselves.
char32_t fold(char32_t r) {
  if (r == 0x130 || r == 0x131) return r;
  return lower(upper(r));
}

bool isSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t x = support::NextRune(a, i), y = support::NextRune(b, j);
    if (x != y && fold(x) != fold(y)) return false;
  }
  return i == a.size() && j == b.size();
}

std::string ToLower(std::string_view a) {
  std::string out;
  out.reserve(a.size());
  for (size_t i = 0; i < a.size();) support::AppendRune(out, lower(support::NextRune(a, i)));
  return out;
}

std::string_view TrimSpace(std::string_view a) {
  size_t start = 0;
  while (start < a.size()) {
    size_t next = start;
    if (!isSpace(support::NextRune(a, next))) break;
    start = next;
  }
  size_t end = start;  // one past the last rune that is not white space
  for (size_t i = start; i < a.size();) {
    bool space = isSpace(support::NextRune(a, i));
    if (!space) end = i;
  }
  return a.substr(start, end - start);
}

}  // namespace harmel::framework::param::detail
