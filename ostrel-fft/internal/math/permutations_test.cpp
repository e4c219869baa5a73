#include "ostrel-fft/internal/math/permutations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "ostrel-fft/internal/testkit/alloc/counter.hpp"

namespace ostrel::fft::math {
namespace {

using Table = std::vector<std::int64_t>;

struct PermutationCase {
  std::int64_t n;
  std::int64_t radix;
  Table want;
};

TEST(ComputePermutationIndices, KnownTables) {
  const PermutationCase cases[] = {
      {16, 2, {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}},
      {16, 4, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
      {8, 4, {0, 2, 4, 6, 1, 3, 5, 7}},
      {8, -24, {0, 2, 4, 6, 1, 3, 5, 7}},
      {32, -24, {0, 8, 16, 24, 2, 10, 18, 26, 4, 12, 20, 28, 6, 14, 22, 30,
                 1, 9, 17, 25, 3, 11, 19, 27, 5, 13, 21, 29, 7, 15, 23, 31}},
      // Not a power of two: indices are cut to floor(log2 n) bits and repeat.
      {6, 2, {0, 2, 1, 3, 0, 2}},
      // Digits come by division, so an odd radix works.
      {9, 3, {0, 3, 6, 1, 4, 7, 2, 5, 8}},
      {5, 0, {0, 1, 2, 3, 4}},
      {1, 4, {0}},
      {1, 2, {0}},
      {1, 3, {0}},
      // Sizes that do not fit their code, and n <= 0, give an empty table.
      {2, 4, {}},
      {12, 4, {}},
      {16, -24, {}},
      {1, -24, {}},
      {10, 3, {}},
      {8, 1, {}},
      {8, -1, {}},
      {8, -8, {}},
      {0, 2, {}},
      {0, 0, {}},
      {-4, 4, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputePermutationIndices(c.n, c.radix), c.want) << "n=" << c.n << " radix=" << c.radix;
  }
}

TEST(ComputePermutationIndices, Radix8SwapsTheTwoDigits) {
  const Table t = ComputePermutationIndices(64, 8);
  ASSERT_EQ(t.size(), 64u);
  for (std::int64_t r = 0; r < 8; ++r) {
    for (std::int64_t c = 0; c < 8; ++c) {
      EXPECT_EQ(t[static_cast<std::size_t>(8 * r + c)], 8 * c + r);
    }
  }
}

// Large tables: every digit reversal is a permutation and its own inverse; the split form is a
// permutation that puts the even inputs first (and is not its own inverse).
TEST(ComputePermutationIndices, LargeTablesArePermutations) {
  struct Case {
    std::int64_t n;
    std::int64_t radix;
    bool involution;
  };
  const Case cases[] = {{1 << 14, 2, true}, {1 << 14, 4, true},  {1 << 15, 8, true},
                        {1 << 15, 4, false}, {1 << 15, -24, false}, {2187, 3, true}};
  for (const auto& c : cases) {
    const Table t = ComputePermutationIndices(c.n, c.radix);
    ASSERT_EQ(t.size(), static_cast<std::size_t>(c.n)) << c.n << "," << c.radix;
    Table sorted = t;
    std::sort(sorted.begin(), sorted.end());
    for (std::int64_t i = 0; i < c.n; ++i) {
      ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i) << c.n << "," << c.radix;
    }
    bool self_inverse = true;
    for (std::int64_t i = 0; i < c.n; ++i) {
      self_inverse &= t[static_cast<std::size_t>(t[static_cast<std::size_t>(i)])] == i;
    }
    EXPECT_EQ(self_inverse, c.involution) << c.n << "," << c.radix;
    if (!c.involution) {
      for (std::int64_t i = 0; i < c.n / 2; ++i) {
        ASSERT_EQ(t[static_cast<std::size_t>(i)] % 2, 0);
      }
    }
  }
}

TEST(ComputePermutationIndices, Shorthands) {
  for (std::int64_t n : {1, 8, 16, 32, 64, 128, 512}) {
    EXPECT_EQ(ComputeBitReversalIndices(n), ComputePermutationIndices(n, 2));
    EXPECT_EQ(ComputeBitReversalIndicesRadix4(n), ComputePermutationIndices(n, 4));
    EXPECT_EQ(ComputeBitReversalIndicesRadix4Then2(n), ComputePermutationIndices(n, -24));
    EXPECT_EQ(ComputeBitReversalIndicesMixed24(n), ComputePermutationIndices(n, -24));
    EXPECT_EQ(ComputeBitReversalIndicesRadix8(n), ComputePermutationIndices(n, 8));
  }
  // 8-then-2 on 16 points: the halves are the even and odd inputs, each base-8 reversed (a
  // single base-8 digit reverses to itself).
  EXPECT_EQ(ComputeBitReversalIndicesRadix8Then2(16),
            (Table{0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}));
  const Table t = ComputeBitReversalIndicesRadix8Then4(256);
  ASSERT_EQ(t.size(), 256u);
  // Entry i = (i div 64) + 4 * rev8(i mod 64).
  EXPECT_EQ(t[1], 4 * 8);
  EXPECT_EQ(t[8], 4 * 1);
  EXPECT_EQ(t[64 + 9], 1 + 4 * 9);
  EXPECT_TRUE(ComputeBitReversalIndicesRadix8Then2(8).empty());
  EXPECT_TRUE(ComputeBitReversalIndicesRadix8Then4(12).empty());
}

// The tables by their definition, one division per digit, for sizes up to the kernels' largest.
std::int64_t reversed(std::int64_t i, std::int64_t radix, int digits) {
  std::int64_t r = 0;
  for (int k = 0; k < digits; ++k) {
    r = r * radix + i % radix;
    i /= radix;
  }
  return r;
}

TEST(ComputePermutationIndices, EveryEntryAsDefined) {
  struct Case {
    std::int64_t radix;  // digit base
    std::int64_t split;  // 1: a plain digit reversal
    std::int64_t code;   // what ComputePermutationIndices is asked
  };
  const Case cases[] = {{2, 1, 2}, {4, 1, 4}, {8, 1, 8}, {3, 1, 3}, {5, 1, 5},
                        {4, 2, 4}, {4, 2, -24}};
  for (const auto& c : cases) {
    std::int64_t a = c.radix;
    for (int digits = 1; a * c.split <= 65536; ++digits, a *= c.radix) {
      const std::int64_t n = a * c.split;
      const Table t = ComputePermutationIndices(n, c.code);
      ASSERT_EQ(t.size(), static_cast<std::size_t>(n)) << n << "," << c.code;
      for (std::int64_t i = 0; i < n; ++i) {
        ASSERT_EQ(t[static_cast<std::size_t>(i)], i / a + c.split * reversed(i % a, c.radix, digits))
            << "n=" << n << " code=" << c.code << " i=" << i;
      }
    }
  }
  // Not a power of two: each index is cut to floor(log2 n) bits first.
  for (std::int64_t n : {3, 100, 1000, 40000}) {
    const Table t = ComputePermutationIndices(n, 2);
    ASSERT_EQ(t.size(), static_cast<std::size_t>(n));
    const int bits = std::bit_width(static_cast<std::uint64_t>(n)) - 1;
    for (std::int64_t i = 0; i < n; ++i) {
      ASSERT_EQ(t[static_cast<std::size_t>(i)], reversed(i & ((1 << bits) - 1), 2, bits))
          << "n=" << n << " i=" << i;
    }
  }
}

// Into the caller's storage: the same table, or false with the storage untouched.
TEST(FillPermutationIndices, TheComputedTableOrNothingWritten) {
  const std::pair<std::int64_t, std::int64_t> good[] = {{16, 2}, {6, 2},  {32, -24}, {2048, 4},
                                                         {64, 8}, {9, 3}, {5, 0},    {1, 4}};
  for (const auto& [n, radix] : good) {
    Table t(static_cast<std::size_t>(n), -7);
    EXPECT_TRUE(FillPermutationIndices(t, radix)) << n << "," << radix;
    EXPECT_EQ(t, ComputePermutationIndices(n, radix)) << n << "," << radix;
  }
  const std::pair<std::int64_t, std::int64_t> bad[] = {{12, 4}, {16, -24}, {10, 3},
                                                        {2, 4},  {8, 1},    {8, -8}};
  for (const auto& [n, radix] : bad) {
    Table t(static_cast<std::size_t>(n), -7);
    EXPECT_FALSE(FillPermutationIndices(t, radix)) << n << "," << radix;
    EXPECT_EQ(t, Table(static_cast<std::size_t>(n), -7)) << n << "," << radix;
  }
  EXPECT_FALSE(FillPermutationIndices({}, 2));
}

// A table that cannot be had is refused like any other bad size: empty, no exception.
TEST(ComputePermutationIndices, EmptyWhenTheTableCannotBeAllocated) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Sizes that fit their code but exceed what a vector can hold.
  const std::pair<std::int64_t, std::int64_t> huge[] = {
      {std::int64_t{1} << 62, 2}, {std::int64_t{1} << 62, 4}, {std::int64_t{1} << 61, 4},
      {std::int64_t{1} << 61, -24}, {std::int64_t{1} << 60, 8}, {kMax, 0}, {kMax, 2}};
  for (const auto& [n, radix] : huge) {
    EXPECT_TRUE(ComputePermutationIndices(n, radix).empty()) << n << "," << radix;
  }
  EXPECT_TRUE(ComputeBitReversalIndicesRadix8Then2(std::int64_t{1} << 61).empty());
  // Sizes that fit, when memory runs out.
  const std::pair<std::int64_t, std::int64_t> small[] = {{1024, 2}, {1000, 2}, {1024, 4},
                                                          {2048, 4}, {2048, -24}, {512, 8},
                                                          {9, 3}, {5, 0}};
  for (const auto& [n, radix] : small) {
    std::optional<testkit::ScopedFailingAllocations> failing(std::in_place);
    const Table t = ComputePermutationIndices(n, radix);
    failing.reset();
    EXPECT_TRUE(t.empty()) << n << "," << radix;
  }
}

TEST(ReverseBits, Table) {
  struct Case {
    std::uint64_t x;
    std::int64_t nbits;
    std::uint64_t want;
  };
  constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {1, 3, 4},
      {0b110, 3, 0b011},
      {0xFF, 0, 0},
      {5, -1, 0},
      {1, 65, 0},
      {1, 64, std::uint64_t{1} << 63},
      {std::uint64_t{1} << 63, 64, 1},
      {kAll, 64, kAll},
      // Bits above nbits are dropped before reversing.
      {0b1011, 2, 0b11},
      {0x1234, 16, 0x2C48},
      {1, 1, 1},
      {2, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReverseBits(c.x, c.nbits), c.want) << c.x << " " << c.nbits;
  }
}

}  // namespace
}  // namespace ostrel::fft::math
