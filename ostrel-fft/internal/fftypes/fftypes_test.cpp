/*
 * Checks both String overloads against tables of value and expected name, out-of-range values
 * included.
 */
#include "ostrel-fft/internal/fftypes/fftypes.hpp"

#include <gtest/gtest.h>

namespace ostrel::fft::fftypes {
namespace {

TEST(String, LevelsAndKernelTypes) {
  // 6 is the first value past SIMDNEON and 255 the largest a SIMDLevel holds.
  const std::pair<SIMDLevel, std::string_view> levels[] = {
      {SIMDNone, "generic"}, {SIMDSSE2, "sse2"},       {SIMDSSE3, "sse3"},
      {SIMDAVX2, "avx2"},    {SIMDAVX512, "avx512"},   {SIMDNEON, "neon"},
      {6, "unknown"},        {255, "unknown"},
  };
  for (const auto& [level, text] : levels) {
    // int{level} makes a failure print a number, since std::uint8_t streams as a character.
    EXPECT_EQ(String(level), text) << int{level};
  }
  const std::pair<KernelType, std::string_view> types[] = {
      {KernelTypeCore, "core"}, {KernelTypeDIT, "dit"}, {-1, "unknown"}, {2, "unknown"}};
  for (const auto& [type, text] : types) {
    EXPECT_EQ(String(type), text) << type;
  }
}

}  // namespace
}  // namespace ostrel::fft::fftypes
