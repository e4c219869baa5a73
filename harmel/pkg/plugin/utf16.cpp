/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Writing keeps one unit back for the
 * terminator; reading finds the end first, so that decoding cannot look past it.
 */
#include "harmel/pkg/plugin/utf16.hpp"

#include <cstddef>
#include <cstdint>

#include "support/utf8.hpp"

namespace harmel::plugin {
namespace {

bool isHigh(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void putUTF16(std::span<char16_t> dst, std::string_view text) noexcept {
  if (dst.data() == nullptr || dst.empty()) return;
  const size_t room = dst.size() - 1;  // one unit stays for the terminator
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = support::NextRune(text, i);
    if (cp < 0x10000) {
      // Stops instead of skipping, so the output is an unbroken prefix of the text.
      if (n + 1 > room) break;
      dst[n++] = static_cast<char16_t>(cp);
    } else {
      // A pair that does not fit whole is dropped whole.
      if (n + 2 > room) break;
      // U+1F600 gives v = 0xF600, hence 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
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
    // The bound is end, not src.size(): a high unit just before the terminator stays unpaired.
    if (isHigh(u) && i + 1 < end && isLow(src[i + 1])) {
      support::AppendRune(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{src[i + 1]} - 0xDC00));
      ++i;
    } else if (isHigh(u) || isLow(u)) {
      support::AppendRune(out, support::kReplacementRune);
    } else {
      support::AppendRune(out, u);
    }
  }
  return out;
}

}  // namespace harmel::plugin
