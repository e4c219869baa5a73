#include "harmel/pkg/framework/param/fold.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace harmel::framework::param::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The UTF-8 case tables, loaded once; null when the system has none.
locale_t utf8Locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

// Decodes the rune at s[i] and advances i; an invalid or truncated sequence consumes one byte.
char32_t nextRune(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  size_t n = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
  if (n == 0 || b > 0xf4 || i + n > s.size()) {
    ++i;
    return kReplacement;
  }
  char32_t r = b & (0x7f >> n);
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xc0) != 0x80) {
      ++i;
      return kReplacement;
    }
    r = (r << 6) | (c & 0x3f);
  }
  static constexpr char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (r < minFor[n] || r > 0x10ffff || (r >= 0xd800 && r < 0xe000)) {
    ++i;
    return kReplacement;
  }
  i += n;
  return r;
}

void appendRune(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xc0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3f));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xe0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (r & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (r & 0x3f));
  }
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
    char32_t x = nextRune(a, i), y = nextRune(b, j);
    if (x != y && fold(x) != fold(y)) return false;
  }
  return i == a.size() && j == b.size();
}

std::string ToLower(std::string_view a) {
  std::string out;
  out.reserve(a.size());
  for (size_t i = 0; i < a.size();) appendRune(out, lower(nextRune(a, i)));
  return out;
}

std::string_view TrimSpace(std::string_view a) {
  size_t start = 0;
  while (start < a.size()) {
    size_t next = start;
    if (!isSpace(nextRune(a, next))) break;
    start = next;
  }
  size_t end = start;  // one past the last rune that is not white space
  for (size_t i = start; i < a.size();) {
    bool space = isSpace(nextRune(a, i));
    if (!space) end = i;
  }
  return a.substr(start, end - start);
}

}  // namespace harmel::framework::param::detail
