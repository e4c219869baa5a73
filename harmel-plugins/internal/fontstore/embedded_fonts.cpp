// The two fallback fonts, compiled in from the files whose SHA-256 the build checked.

#include "harmel-plugins/internal/fontstore/embedded_fonts.hpp"

#define FONTSTORE_EMBED(sym, path)                                  \
  asm(".section .rodata." #sym ",\"a\",@progbits\n"                 \
      ".balign 16\n"                                                \
      ".hidden " #sym "\n.globl " #sym "\n.type " #sym ",@object\n" \
      #sym ":\n"                                                    \
      ".incbin \"" path "\"\n"                                      \
      ".hidden " #sym "_end\n.globl " #sym "_end\n"                 \
      #sym "_end:\n"                                                \
      ".previous\n")

FONTSTORE_EMBED(fontstore_LiberationSansRegular, FONTSTORE_REGULAR);
FONTSTORE_EMBED(fontstore_LiberationSansBold, FONTSTORE_BOLD);

extern "C" {
__attribute__((visibility("hidden"))) extern const unsigned char fontstore_LiberationSansRegular[];
__attribute__((visibility("hidden"))) extern const unsigned char fontstore_LiberationSansRegular_end[];
__attribute__((visibility("hidden"))) extern const unsigned char fontstore_LiberationSansBold[];
__attribute__((visibility("hidden"))) extern const unsigned char fontstore_LiberationSansBold_end[];
}

namespace fontstore {

std::span<const uint8_t> LiberationSansRegular() noexcept {
  return {fontstore_LiberationSansRegular, fontstore_LiberationSansRegular_end};
}

std::span<const uint8_t> LiberationSansBold() noexcept {
  return {fontstore_LiberationSansBold, fontstore_LiberationSansBold_end};
}

}  // namespace fontstore
