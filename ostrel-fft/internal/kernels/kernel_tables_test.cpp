// The staged codelets' permutation tables, the AVX-512 wrappers' tables and the 384-point codelets'
// 128-point twiddle tables, as the load-time build leaves them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ostrel-fft/internal/kernels/dit.hpp"
#include "ostrel-fft/internal/kernels/dit_128_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/kernels/radix8_simd.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/routines.hpp"

namespace ostrel::fft::kernels {
namespace {

// Sorts a copy and compares it with 0, 1, 2 and so on. A repeated or out-of-range entry shifts the
// sequence: {0, 2, 2} fails at position 1.
bool isPermutation(std::span<const std::int64_t> t) {
  std::vector<std::int64_t> v(t.begin(), t.end());
  std::sort(v.begin(), v.end());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != static_cast<std::int64_t>(i)) return false;
  }
  return true;
}

// Entry i of the radix-4-then-2 order: (i div n/2) + 2·rev4(i mod n/2).
std::int64_t radix4Then2Entry(std::int64_t i, std::int64_t n) {
  std::int64_t m = i % (n / 2);
  std::int64_t r = 0;
  // Reverses the base-4 digits of m, one digit per pass, so n/2 must be a power of 4. For n = 512
  // and i = 4 the digits 0010 become 0100, which is 16, and the entry is 0 + 2 * 16 = 32.
  for (std::int64_t q = n / 2; q > 1; q /= 4) {
    r = 4 * r + m % 4;
    m /= 4;
  }
  return i / (n / 2) + 2 * r;
}

TEST(StagedTables, ExactlyNEntriesInTheirOrders) {
  InitCodeletRegistration();
  struct Case {
    const char* name;
    std::span<const std::int64_t> table;
    std::size_t n;
    // The expected first entries. They tell apart orders of the same length, which the permutation
    // check alone cannot do.
    std::vector<std::int64_t> prefix;
    bool radix4Then2;
  };
  const Case cases[] = {
      {"256 radix 2", bitrevSize256Radix2, 256, {0, 128, 64, 192}, false},
      {"256 radix 4", bitrevSize256Radix4, 256, {0, 64, 128, 192, 16, 80, 144, 208}, false},
      {"512 radix 2", bitrevSize512Radix2, 512, {0, 256, 128, 384}, false},
      {"512 radix 8",
       bitrevSize512Radix8,
       512,
       {0, 64, 128, 192, 256, 320, 384, 448, 8, 72},
       false},
      {"512 radix 4 then 2",
       bitrevSize512Radix4Then2,
       512,
       {0, 128, 256, 384, 32, 160, 288, 416},
       true},
      {"1024 radix 4", bitrevSize1024Radix4, 1024, {0, 256, 512, 768, 64, 320, 576, 832}, false},
      {"2048 radix 4 then 2", bitrevSize2048Radix4Then2, 2048, {0, 512, 1024, 1536}, true},
      {"4096 radix 4",
       bitrevSize4096Radix4,
       4096,
       {0, 1024, 2048, 3072, 256, 1280, 2304, 3328},
       false},
      {"8192 radix 4 then 2",
       bitrevSize8192Radix4Then2,
       8192,
       {0, 2048, 4096, 6144, 512, 2560, 4608, 6656, 1024, 3072, 5120, 7168},
       true},
      {"16384 radix 4",
       bitrevSize16384Radix4,
       16384,
       {0, 4096, 8192, 12288, 1024, 5120, 9216, 13312, 2048},
       false},
      {"32768 radix 4 then 2", bitrevSize32768Radix4Then2, 32768, {0, 8192, 16384, 24576}, true},
      {"65536 radix 4",
       bitrevSize65536Radix4,
       65536,
       {0, 16384, 32768, 49152, 4096, 20480, 36864, 53248, 8192},
       false},
      {"128 radix 2", bitrev128Radix2, 128, {0, 64, 32, 96, 16, 80}, false},
      {"1024 radix 2 (AVX-512)", bitrevSize1024Radix2, 1024, {0, 512, 256, 768}, false},
      {"4096 radix 2 (AVX-512)", bitrevSize4096Radix2, 4096, {0, 2048, 1024}, false},
      {"8192 radix 2 (AVX-512)", bitrevSize8192Radix2, 8192, {0, 4096, 2048}, false},
      {"16384 radix 2 (AVX-512)", bitrevSize16384Radix2, 16384, {0, 8192, 4096}, false},
  };
  // The count starts at 208 and the seventeen tables listed above add 161920, which gives the
  // 162128 checked at the end.
  std::size_t total = 16 + 64 + 32 + 32 + 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The length must hold before the prefix comparison and the indexing below, which read the
    // table without bounds checks.
    ASSERT_EQ(c.table.size(), c.n);
    total += c.n;
    EXPECT_TRUE(isPermutation(c.table));
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), c.table.begin()));
    if (!c.radix4Then2) continue;
    const auto n = static_cast<std::int64_t>(c.n);
    for (std::int64_t i = 0; i < n; ++i) {
      ASSERT_EQ(c.table[i], radix4Then2Entry(i, n)) << i;
      if (i < n / 2) {
        // The first half lists the even inputs and the second half the odd ones in the same order,
        // as the final radix-2 stage needs.
        ASSERT_EQ(c.table[i + n / 2], c.table[i] + 1) << i;
      }
    }
  }
  EXPECT_EQ(bitrevSize512Radix4Then2[256], 1);
  EXPECT_EQ(total, 162128u);
}

// Rows of four and sixteen entries for the 16- and 64-point stages, 64 radix-2 entries, eight
// zeros; each inverse table the exact conjugate of the forward one of its precision.
template <class C>
void checkSub128(std::span<const C> fwd, std::span<const C> inv, double eps) {
  // The layout is 3 * 4 + 3 * 16 + 64 + 8 = 132: the 16-point rows start at 0, the 64-point rows
  // at 12, the radix-2 entries at 60 and the zeros at 124.
  ASSERT_EQ(fwd.size(), 132u);
  ASSERT_EQ(inv.size(), 132u);
  // These are the j = 0 entries of each row, where the angle is zero and the factor must be
  // exactly 1.
  for (std::size_t k : {0, 4, 8, 12, 28, 44, 60}) {
    EXPECT_EQ(fwd[k].re, 1) << k;
    EXPECT_EQ(fwd[k].im, 0) << k;
  }
  for (std::size_t k = 124; k < 132; ++k) {
    EXPECT_EQ(fwd[k].re, 0);
    EXPECT_EQ(fwd[k].im, 0);
    EXPECT_EQ(inv[k].re, 0);
    EXPECT_EQ(inv[k].im, 0);
  }
  const double pi = 3.14159265358979323846;
  auto near = [&](C got, double angle) {
    return std::abs(got.re - std::cos(angle)) <= eps && std::abs(got.im - std::sin(angle)) <= eps;
  };
  for (std::size_t m = 1; m <= 3; ++m) {
    for (std::size_t j = 0; j < 4; ++j) {
      // Row m holds the m-th powers: m = 3 and j = 3 is entry 11, with angle -2 pi * 9/16.
      EXPECT_TRUE(near(fwd[(m - 1) * 4 + j], -2 * pi * double(m * j) / 16)) << m << " " << j;
    }
    for (std::size_t j = 0; j < 16; ++j) {
      EXPECT_TRUE(near(fwd[12 + (m - 1) * 16 + j], -2 * pi * double(m * j) / 64)) << m << " " << j;
    }
  }
  for (std::size_t j = 0; j < 64; ++j) {
    EXPECT_TRUE(near(fwd[60 + j], -2 * pi * double(j) / 128)) << j;
  }
  for (std::size_t k = 0; k < 132; ++k) {
    EXPECT_EQ(inv[k].re, fwd[k].re) << k;
    // Exact equality is right here, since conjugation only changes a sign and cannot round. A zero
    // part passes with either sign.
    EXPECT_EQ(inv[k].im, -fwd[k].im) << k;
  }
  // Entry 1 is m = 1, j = 1, an angle of -2 pi/16 = -pi/8. It must equal the double value rounded
  // to the element type, a stricter test than the tolerance above.
  EXPECT_EQ(fwd[1].re, static_cast<decltype(C::re)>(std::cos(pi / 8)));
  EXPECT_EQ(fwd[1].im, static_cast<decltype(C::re)>(-std::sin(pi / 8)));
}

TEST(StagedTables, Sub128TwiddleTables) {
  InitCodeletRegistration();
  // The tolerance follows the precision of the element type; the layout checks are the same for
  // both.
  checkSub128<Complex64>(dit384Sub128FwdTwiddleC64, dit384Sub128InvTwiddleC64, 1e-7);
  checkSub128<Complex128>(dit384Sub128FwdTwiddleC128, dit384Sub128InvTwiddleC128, 1e-15);
}

// With their tables built at load, the AVX-512 radix-2 wrappers transform at all four sizes.
TEST(StagedTables, AVX512Radix2WrappersTransformAfterLoad) {
  InitCodeletRegistration();
  // The wrappers use AVX-512 instructions, so on a processor without them the test is skipped, not
  // failed.
  if (!__builtin_cpu_supports("avx512f")) GTEST_SKIP() << "no AVX-512F";
  for (const std::int64_t n : {1024, 4096, 8192, 16384}) {
    for (const bool inverse : {false, true}) {
      testkit::Routine<Complex64> r;
      r.Name = inverse ? "inverseAVX512Radix2Complex64" : "forwardAVX512Radix2Complex64";
      // Both directions share one function type, so the accuracy check needs just the pointer, the
      // size and the direction.
      r.Fn = inverse ? inverseAVX512Radix2Complex64 : forwardAVX512Radix2Complex64;
      r.N = n;
      r.Inverse = inverse;
      SCOPED_TRACE(n);
      EXPECT_TRUE(testkit::CheckAccuracy(r));
    }
  }
}

}  // namespace
}  // namespace ostrel::fft::kernels
