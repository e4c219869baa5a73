#include "harmel/pkg/plugin/utf16.hpp"

#include <cstddef>
#include <cstdint>

namespace harmel::plugin {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at s[i] and advances i. An invalid or incomplete sequence, an overlong
// form, a surrogate or a value above U+10FFFF gives U+FFFD for its first byte only.
char32_t decodeUTF8(std::string_view s, size_t& i) noexcept {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    i += 1;
    return b0;
  }
  size_t len = 0;
  uint8_t lo = 0x80;  // accepted range of the second byte
  uint8_t hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    i += 1;
    return kReplacement;
  }
  if (s.size() - i < len) {
    i += 1;
    return kReplacement;
  }
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    const uint8_t first = k == 1 ? lo : 0x80;
    const uint8_t last = k == 1 ? hi : 0xBF;
    if (b < first || b > last) {
      i += 1;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += len;
  return cp;
}

void appendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isHigh(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void putUTF16(std::span<char16_t> dst, std::string_view text) noexcept {
  if (dst.data() == nullptr || dst.empty()) return;
  const size_t room = dst.size() - 1;  // one unit stays for the terminator
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = decodeUTF8(text, i);
    if (cp < 0x10000) {
      if (n + 1 > room) break;
      dst[n++] = static_cast<char16_t>(cp);
    } else {
      // A pair that does not fit whole is dropped whole.
      if (n + 2 > room) break;
      const char32_t v = cp - 0x10000;
      dst[n++] = static_cast<char16_t>(0xD800 + (v >> 10));
      dst[n++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  dst[n] = 0;
}

std::string takeUTF16(std::span<const char16_t> src) {
  std::string out;
  if (src.data() == nullptr) return out;
  size_t end = 0;
  while (end < src.size() && src[end] != 0) ++end;
  for (size_t i = 0; i < end; ++i) {
    const char16_t u = src[i];
    if (isHigh(u) && i + 1 < end && isLow(src[i + 1])) {
      appendUTF8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{src[i + 1]} - 0xDC00));
      ++i;
    } else if (isHigh(u) || isLow(u)) {
      appendUTF8(out, kReplacement);
    } else {
      appendUTF8(out, u);
    }
  }
  return out;
}

}  // namespace harmel::plugin
