#pragma once
// Text into the host's fixed char arrays (factory information, class names).

#include <cstddef>
#include <span>
#include <string_view>

namespace harmel::plugin {

// Copies s into dst so that the result is NUL-terminated and no multi-byte UTF-8 character is
// split: when s does not fit, it is cut back to the last character boundary before the final
// byte. Every byte after the copied text, up to dst's end, is set to 0. An empty dst is left
// alone.
void putUTF8(std::span<char> dst, std::string_view s) noexcept;

// putUTF8 into the n-byte host array at dst; a NULL dst is skipped.
void copyStringToChar8(char* dst, std::size_t n, std::string_view s) noexcept;

}  // namespace harmel::plugin
