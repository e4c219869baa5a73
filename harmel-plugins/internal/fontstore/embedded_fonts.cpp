// The two fallback fonts, compiled in from the files whose SHA-256 the build checked.

#include "harmel-plugins/internal/fontstore/embedded_fonts.hpp"

#include "support/embed.hpp"

SUPPORT_EMBED(fontstore_LiberationSansRegular, FONTSTORE_REGULAR);
SUPPORT_EMBED(fontstore_LiberationSansBold, FONTSTORE_BOLD);
SUPPORT_EMBEDDED(fontstore_LiberationSansRegular);
SUPPORT_EMBEDDED(fontstore_LiberationSansBold);

namespace fontstore {

std::span<const uint8_t> LiberationSansRegular() noexcept {
  return {fontstore_LiberationSansRegular, fontstore_LiberationSansRegular_end};
}

std::span<const uint8_t> LiberationSansBold() noexcept {
  return {fontstore_LiberationSansBold, fontstore_LiberationSansBold_end};
}

}  // namespace fontstore
