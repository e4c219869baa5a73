#pragma once
// Text between the binding's UTF-8 strings and the host's fixed UTF-16 arrays (String128).

#include <span>
#include <string>
#include <string_view>

namespace harmel::plugin {

// Writes text into dst as UTF-16 followed by a 0 unit. Invalid UTF-8 bytes become U+FFFD each.
// Text longer than dst.size() - 1 units is cut there, one unit earlier when the cut would split a
// surrogate pair. Units after the terminator are left as they were. An empty or NULL dst is left
// alone.
void putUTF16(std::span<char16_t> dst, std::string_view text) noexcept;

// The UTF-16 text of src up to its first 0 unit (or all of src when there is none) as UTF-8; an
// unpaired surrogate becomes U+FFFD. A NULL src gives "".
std::string takeUTF16(std::span<const char16_t> src);

}  // namespace harmel::plugin
