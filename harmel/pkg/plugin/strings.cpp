/*
 * Settles the copy length first, then one memcpy and one memset cover the whole array.
 */
#include "harmel/pkg/plugin/strings.hpp"

#include <cstring>

namespace harmel::plugin {

namespace {

bool isContinuationByte(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void putUTF8(std::span<char> dst, std::string_view s) noexcept {
  if (dst.empty()) return;
  std::size_t cut = s.size();
  if (cut > dst.size() - 1) {
    // s[cut] is the first byte dropped: with 62 'a' and "\xC3\xA9", cut goes from 63 to 62.
    cut = dst.size() - 1;
    while (cut > 0 && isContinuationByte(s[cut])) --cut;
  }
  if (cut > 0) std::memcpy(dst.data(), s.data(), cut);
  std::memset(dst.data() + cut, 0, dst.size() - cut);
}

void copyStringToChar8(char* dst, std::size_t n, std::string_view s) noexcept {
  if (dst == nullptr) return;
  putUTF8(std::span<char>(dst, n), s);
}

}  // namespace harmel::plugin
