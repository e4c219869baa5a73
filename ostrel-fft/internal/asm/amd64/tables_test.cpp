/*
 * Checks the compile-time constants against values worked out at run time. Permutation tables are
 * compared whole with the result of math::ComputePermutationIndices, sign masks are applied to
 * sample numbers, and reciprocals are compared with a fresh division. The tests share only
 * read-only constants, so they can run in any order.
 */
#include "ostrel-fft/internal/asm/amd64/tables.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "ostrel-fft/internal/math/permutations.hpp"

namespace ostrel::fft::amd64 {
namespace {

TEST(Tables, PermutationsEqualTheLibrarysOwn) {
  struct Case {
    const char* name;
    std::span<const std::int64_t> table;
    // Passed on as the second argument of ComputePermutationIndices. Here 2 goes with the
    // bit-reversal tables, 4 with base-4 digit reversal and -24 with the radix-4-then-2 tables, so
    // -24 is a selector and not a base.
    std::int64_t radix;
  };
  const Case cases[] = {
      {"bitrevSSE2Size16Radix4", bitrevSSE2Size16Radix4, 4},
      {"bitrevSSE2Size32Radix2", bitrevSSE2Size32Radix2, 2},
      {"bitrevSSE2Size32Radix4Then2", bitrevSSE2Size32Radix4Then2, -24},
      {"bitrevSSE2Size64Radix2", bitrevSSE2Size64Radix2, 2},
      {"bitrevSSE2Size64Radix4", bitrevSSE2Size64Radix4, 4},
      {"bitrevSSE2Size128Radix2", bitrevSSE2Size128Radix2, 2},
      {"bitrevSSE2Size128Radix4Then2", bitrevSSE2Size128Radix4Then2, -24},
      {"bitrevSSE2Size256Radix4", bitrevSSE2Size256Radix4, 4},
      {"bitrev256_r2", bitrev256_r2, 2},
      {"bitrevSSE2Size512Radix2", bitrevSSE2Size512Radix2, 2},
      {"bitrevSSE2Size512Radix4Then2", bitrevSSE2Size512Radix4Then2, -24},
      {"bitrevSSE2Size1024Radix4", bitrevSSE2Size1024Radix4, 4},
      {"bitrevSSE2Size2048Radix4Then2", bitrevSSE2Size2048Radix4Then2, -24},
      {"bitrev4096_r4", bitrev4096_r4, 4},
      {"bitrev8192_m24", bitrev8192_m24, -24},
      {"bitrev16384_r4", bitrev16384_r4, 4},
  };
  for (const auto& c : cases) {
    const auto want = math::ComputePermutationIndices(static_cast<std::int64_t>(c.table.size()), c.radix);
    // Stops the whole test on an empty result, while a mismatch below lets the remaining tables be
    // checked.
    ASSERT_FALSE(want.empty()) << c.name;
    EXPECT_TRUE(std::vector<std::int64_t>(c.table.begin(), c.table.end()) == want) << c.name;
  }
  // Two entries worked by hand, independent of the library. With N = 32, index 4 has base-4 digits
  // 1,0, which reverse to 1 and double to 2; index 8 gives 2 * 2 = 4. Plain bit reversal would
  // swap the two results.
  EXPECT_EQ(bitrevSSE2Size32Radix4Then2[4], 2);
  EXPECT_EQ(bitrevSSE2Size32Radix4Then2[8], 4);
}

TEST(Tables, MasksFlipTheRightLanes) {
  // Negating by exclusive-or: lanes 0 and 2 are real parts, 1 and 3 imaginary parts.
  const float v[4] = {1, 2, 3, 4};
  auto flip = [&](const std::array<std::uint32_t, 4>& m) {
    std::array<float, 4> out{};
    for (int i = 0; i < 4; ++i) {
      // The exclusive-or must act on the bit pattern, so the float goes through an integer and
      // back; a zero mask lane leaves its value unchanged.
      out[i] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v[i]) ^ m[i]);
    }
    return out;
  };
  // The extra parentheses keep the commas of the array type from splitting the macro's arguments.
  EXPECT_EQ(flip(maskNegLoPS), (std::array<float, 4>{-1, 2, -3, 4}));
  EXPECT_EQ(flip(maskNegHiPS), (std::array<float, 4>{1, -2, 3, -4}));
  EXPECT_EQ(std::bit_cast<double>(std::bit_cast<std::uint64_t>(5.0) ^ maskNegLoPD[0]), -5.0);
  EXPECT_EQ(maskNegLoPD[1], 0u);
  EXPECT_EQ(maskNegHiPD[0], 0u);
  EXPECT_EQ(std::bit_cast<double>(std::bit_cast<std::uint64_t>(5.0) ^ maskNegHiPD[1]), -5.0);
  EXPECT_EQ(std::bit_cast<float>(std::bit_cast<std::uint32_t>(2.0f) ^ signbit32), -2.0f);
  EXPECT_EQ(std::bit_cast<double>(std::bit_cast<std::uint64_t>(2.0) ^ signbit64), -2.0);
}

TEST(Tables, ReciprocalsAreOneOverN) {
  // Order matters in both lists: entry i must be the reciprocal of 4 << i.
  const float s[] = {quarter32, eighth32, sixteenth32, thirtySecond32, sixtyFourth32,
                     oneTwentyEighth32, twoFiftySixth32, fiveHundredTwelfth32,
                     oneThousandTwentyFourth32, twoThousandFortyEighth32,
                     oneFourThousandNinetySixth32, eightThousandOneHundredThirtySecond32,
                     oneSixteenThousandThreeHundredEightyFourth32,
                     oneThirtyTwoThousandSevenHundredSixtyEighth32};
  const double d[] = {quarter64, eighth64, sixteenth64, thirtySecond64, sixtyFourth64,
                      oneTwentyEighth64, twoFiftySixth64, fiveHundredTwelfth64,
                      oneThousandTwentyFourth64, twoThousandFortyEighth64,
                      oneFourThousandNinetySixth64, eightThousandOneHundredThirtySecond64,
                      oneSixteenThousandThreeHundredEightyFourth64,
                      oneThirtyTwoThousandSevenHundredSixtyEighth64};
  // N runs from 4 to 4 << 13 = 32768; i = 11 gives 8192. Exact comparison works because powers of
  // two and their reciprocals in this range have no rounding error.
  for (int i = 0; i < 14; ++i) {
    const double n = static_cast<double>(4 << i);
    EXPECT_EQ(s[i], 1.0f / static_cast<float>(n)) << n;
    EXPECT_EQ(d[i], 1.0 / n) << n;
  }
}

}  // namespace
}  // namespace ostrel::fft::amd64
