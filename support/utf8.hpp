#pragma once
// UTF-8 decoding and encoding with one rule for bad input: an invalid or truncated sequence, an
// overlong form, a surrogate or a value above U+10FFFF decodes as U+FFFD and consumes one byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

inline constexpr char32_t kReplacementRune = 0xFFFD;

struct DecodedRune {
  char32_t value;  // kReplacementRune when !valid
  size_t width;    // bytes consumed: 1..4
  bool valid;
};

// Decodes the rune at s[i] (i < s.size()).
DecodedRune DecodeRune(std::string_view s, size_t i) noexcept;

// Decodes the rune at s[i] and advances i past it.
inline char32_t NextRune(std::string_view s, size_t& i) noexcept {
  DecodedRune r = DecodeRune(s, i);
  i += r.width;
  return r.value;
}

// Appends the UTF-8 form of r (a valid code point).
void AppendRune(std::string& out, char32_t r);

}  // namespace support
