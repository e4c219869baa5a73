/*
 * Converts between UTF-8 bytes and code points. Decoding takes the length and top bits from the
 * lead byte, then adds six bits per continuation byte, leaving early with the replacement rune on
 * the first byte out of range.
 */
#include "support/utf8.hpp"

#include <cstdint>

namespace support {

DecodedRune DecodeRune(std::string_view s, size_t i) noexcept {
  constexpr DecodedRune bad{kReplacementRune, 1, false};
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  size_t len = 0;
  uint8_t lo = 0x80;  // accepted range of the second byte
  uint8_t hi = 0xBF;
  char32_t cp = 0;
  // C0 and C1 are excluded because they could only begin overlong forms of values below 0x80.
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
    return bad;
  }
  // Cannot wrap, since i < s.size(), and keeps the loop below within s.
  if (s.size() - i < len) return bad;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    const uint8_t first = k == 1 ? lo : 0x80;
    const uint8_t last = k == 1 ? hi : 0xBF;
    if (b < first || b > last) return bad;
    // For E2 82 AC, cp goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, len, true};
}

// Does not check r: a surrogate would become three bytes that DecodeRune rejects.
void AppendRune(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

}  // namespace support
