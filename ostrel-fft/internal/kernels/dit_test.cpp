// The permutation tables the codelets read, as the load-time initialisation leaves them.

#include "ostrel-fft/internal/kernels/dit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ostrel-fft/internal/kernels/dit_32_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix4_then2.hpp"
#include "ostrel-fft/internal/kernels/dit_64_radix2.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"

namespace ostrel::fft::kernels {
namespace {

// Sorts a copy and compares it with 0 .. n-1, so a duplicate, a gap or an out-of-range entry shows
// at some position. An empty table passes, so the size needs its own check.
bool isPermutation(std::span<const std::int64_t> t) {
  std::vector<std::int64_t> v(t.begin(), t.end());
  std::sort(v.begin(), v.end());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != static_cast<std::int64_t>(i)) return false;
  }
  return true;
}

TEST(KernelTables, ExactlyNEntriesInTheirOrders) {
  InitCodeletRegistration();
  struct Case {
    const char* name;
    std::span<const std::int64_t> table;
    std::size_t n;
    std::vector<std::int64_t> prefix;
  };
  // The Radix4Then2 order takes the even samples first, then the odd ones, each half in reversed
  // base-4 digits: index 4 is digits 10, reversed 01, giving 2·1 = 2, and index 20 gives 2·1 + 1 =
  // 3.
  const Case cases[] = {
      {"bitrevSize16Radix2",
       bitrevSize16Radix2,
       16,
       {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}},
      {"bitrevSize64Radix4", bitrevSize64Radix4, 64, {0, 16, 32, 48, 4, 20, 36, 52, 8, 24}},
      {"bitrev32Radix2", bitrev32Radix2, 32, {0,  16, 8,  24, 4,  20, 12, 28, 2,  18, 10,
                                              26, 6,  22, 14, 30, 1,  17, 9,  25, 5,  21,
                                              13, 29, 3,  19, 11, 27, 7,  23, 15, 31}},
      {"bitrev32Radix4Then2", bitrev32Radix4Then2, 32, {0,  8,  16, 24, 2,  10, 18, 26, 4,  12, 20,
                                                        28, 6,  14, 22, 30, 1,  9,  17, 25, 3,  11,
                                                        19, 27, 5,  13, 21, 29, 7,  15, 23, 31}},
      {"bitrev64Radix2", bitrev64Radix2, 64, {0, 32, 16, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must stop the test on a wrong size: std::equal below reads prefix.size() table entries
    // without a bound of its own.
    ASSERT_EQ(c.table.size(), c.n);
    EXPECT_TRUE(isPermutation(c.table));
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), c.table.begin()));
  }
  // In three base-4 digits 4 is 010, its own reversal, while 16 is 100 and becomes 001; 63 has all
  // six bits set and maps to itself.
  EXPECT_EQ(bitrevSize64Radix4[4], 4);
  EXPECT_EQ(bitrevSize64Radix4[16], 1);
  EXPECT_EQ(bitrev64Radix2[63], 63);
}

}  // namespace
}  // namespace ostrel::fft::kernels
