// The any-size SIMD kernels and their front ends: the kernels equal one scalar model of the
// stage schedule bit for bit; the front ends keep the codelet contract at every size they accept
// and follow their size rules, limits, group indices and table layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/avx512.hpp"
#include "ostrel-fft/internal/asm/amd64/scalar_model.hpp"
#include "ostrel-fft/internal/kernels/radix4_avx2.hpp"
#include "ostrel-fft/internal/kernels/radix8_ladder.hpp"
#include "ostrel-fft/internal/kernels/radix8_simd.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/gate.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"
#include "ostrel-fft/internal/testkit/routines.hpp"

namespace ostrel::fft::kernels {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
namespace model = amd64::model;

template <class C>
std::vector<C> radix4Table(std::int64_t n, bool inverse) {
  std::vector<C> t(static_cast<std::size_t>(n + 4));
  if constexpr (std::is_same_v<C, Complex64>) {
    prepareTwiddleRadix4AVX2(n, inverse, t);
  } else {
    prepareTwiddleRadix4AVX2Complex128(n, inverse, t);
  }
  return t;
}

// The radix-8 ladder's packed table of n + 8 entries, written out here from its layout: seven
// rows per radix-8 stage, then the radix-2 or radix-4 tail rows.
template <class C>
std::vector<C> radix8Table(std::int64_t n, bool inverse) {
  using R = decltype(C::re);
  std::vector<C> t(static_cast<std::size_t>(n + 8), C{0, 0});
  const double base = (inverse ? 2.0 : -2.0) * 3.141592653589793;
  const std::int64_t limit = radix8AVX512Limit128(n);
  std::int64_t off = 0;
  auto put = [&](std::int64_t e) {
    double s = 0, c = 0;
    ::sincos((static_cast<double>(e) * base) / static_cast<double>(n), &s, &c);
    t[off++] = C{static_cast<R>(c), static_cast<R>(s)};
  };
  for (std::int64_t m = 8; 8 * m <= limit; m *= 8) {
    for (std::int64_t r = 1; r < 8; ++r) {
      for (std::int64_t j = 0; j < m; ++j) put((r * j * (n / (8 * m))) % n);
    }
  }
  const std::int64_t tail = n / limit;
  for (std::int64_t d = 1; d < tail; ++d) {
    for (std::int64_t j = 0; j < n / tail; ++j) put((d * j) % n);
  }
  return t;
}

std::vector<std::int32_t> spanToVector(std::span<const std::int32_t> s) {
  return {s.begin(), s.end()};
}

// One any-size kernel call through its raw span entry.
template <class C>
struct AnySize {
  using Complex = C;
  const char* name;
  fftypes::SIMDLevel level;
  int radix;
  std::int64_t minimum;
  bool fused;
  // Runs the kernel on (dst, src, table, scratch) with the front end's groups, limit and scale.
  bool (*run)(std::span<C>, std::span<const C>, std::span<const C>, std::span<C>, bool inverse);
};

template <class C, auto Kernel, bool Fused>
bool runRadix4(std::span<C> dst, std::span<const C> src, std::span<const C> tw, std::span<C> scr,
               bool inverse) {
  const auto n = static_cast<std::int64_t>(src.size());
  using R = decltype(C::re);
  return Kernel(dst, src, tw, scr, radix4GroupIndices(n), radix4AVX2Limit(n), inverse, Fused,
                inverse ? R(1) / static_cast<R>(n) : R(1));
}

template <class C, auto Kernel>
bool runRadix8(std::span<C> dst, std::span<const C> src, std::span<const C> tw, std::span<C> scr,
               bool inverse) {
  const auto n = static_cast<std::int64_t>(src.size());
  using R = decltype(C::re);
  return Kernel(dst, src, tw, scr, radix8GroupIndices(n), radix8AVX512Limit128(n), inverse,
                inverse ? R(1) / static_cast<R>(n) : R(1));
}

template <class C>
void expectAnySizeModel(const AnySize<C>& k, std::int64_t n) {
  using R = decltype(C::re);
  SCOPED_TRACE(testing::Message() << k.name << " n=" << n);
  auto table = [&](bool inverse) {
    return k.radix == 4 ? radix4Table<C>(n, inverse) : radix8Table<C>(n, inverse);
  };
  model::expectEqualsModel<C>(
      n,
      [&](const std::vector<C>& x, bool inverse, std::vector<C>& got) {
        std::vector<C> scratch(x.size());
        return k.run(got, x, table(inverse), scratch, inverse);
      },
      [&](const auto& x, bool inverse) {
        const R scale = inverse ? R(1) / static_cast<R>(n) : R(1);
        const auto tw = model::of(table(inverse));
        if (k.radix == 4) {
          return model::radix4Any(x, tw, spanToVector(radix4GroupIndices(n)), radix4AVX2Limit(n),
                                  inverse, scale);
        }
        return model::radix8Any(x, tw, spanToVector(radix8GroupIndices(n)),
                                radix8AVX512Limit128(n), inverse, scale,
                                sizeof(R) == 4 ? R(0.70710677f) : R(0.7071067811865476));
      },
      true, {11}, testkit::RandomInput<C>);
}

const AnySize<Complex64> kAnySingle[] = {
    {"Radix4Complex64Asm", fftypes::SIMDAVX2, 4, 16, false,
     runRadix4<Complex64, amd64::Radix4Complex64Asm, false>},
    {"Radix4Complex64Asm fused", fftypes::SIMDAVX2, 4, 16, true,
     runRadix4<Complex64, amd64::Radix4Complex64Asm, true>},
    {"Radix8Complex64Asm", fftypes::SIMDAVX2, 8, 32, false,
     runRadix8<Complex64, amd64::Radix8Complex64Asm>},
    {"Radix8AVX512Complex64Asm", fftypes::SIMDAVX512, 8, 64, false,
     runRadix8<Complex64, amd64::Radix8AVX512Complex64Asm>},
};
const AnySize<Complex128> kAnyDouble[] = {
    {"Radix4Complex128Asm", fftypes::SIMDAVX2, 4, 16, false,
     runRadix4<Complex128, amd64::Radix4Complex128Asm, false>},
    {"Radix4Complex128Asm fused", fftypes::SIMDAVX2, 4, 16, true,
     runRadix4<Complex128, amd64::Radix4Complex128Asm, true>},
    {"Radix8Complex128Asm", fftypes::SIMDAVX2, 8, 32, false,
     runRadix8<Complex128, amd64::Radix8Complex128Asm>},
    {"Radix8AVX512Complex128Asm", fftypes::SIMDAVX512, 8, 32, false,
     runRadix8<Complex128, amd64::Radix8AVX512Complex128Asm>},
};

// Sizes covering every schedule: radix-4 alone, with the radix-2 stage, fused after a stage of
// quarter 16; radix-8 with the radix-4 tail, alone, with the radix-2 tail, several stages; and
// the large sizes whose stages run on blocks in another order than the small ones (8192: radix-2
// tail after stages of large blocks, 16384: radix-4 tail after them, 32768: five radix-8 stages).
constexpr std::int64_t kModelSizes[] = {16,   32,   64,   128,  256,   512,
                                        1024, 2048, 4096, 8192, 16384, 32768};

// check(k, n) for every kernel of the two tables that the processor runs and every model size from
// the kernel's minimum; false when the processor runs none of them.
template <class Single, class Double, class Check>
bool everyKernelAndModelSize(const Single& single, const Double& dbl, Check check) {
  bool ran = false;
  auto each = [&](const auto& table) {
    for (const auto& k : table) {
      if (testkit::MissingLevel(k.level)) continue;
      ran = true;
      for (std::int64_t n : kModelSizes) {
        if (n >= k.minimum) check(k, n);
      }
    }
  };
  each(single);
  each(dbl);
  return ran;
}

TEST(AnySizeKernels, EqualTheScalarScheduleModelBitForBit) {
  if (!everyKernelAndModelSize(kAnySingle, kAnyDouble,
                               [](const auto& k, std::int64_t n) { expectAnySizeModel(k, n); })) {
    GTEST_SKIP() << *testkit::MissingLevel(fftypes::SIMDAVX2);
  }
}

// The radix-4 kernels walk the large sizes in cache-sized blocks over several passes.
TEST(AnySizeKernels, Radix4LargeSizesEqualTheModelBitForBit) {
  bool ran = false;
  auto each = [&](const auto& table) {
    for (const auto& k : table) {
      if (k.radix != 4 || testkit::MissingLevel(k.level)) continue;
      ran = true;
      for (std::int64_t n : {16384, 32768, 65536}) {
        expectAnySizeModel(k, n);
        // In place the passes run in the scratch and the last one lands in dst.
        for (bool inverse : {false, true}) {
          using C = typename std::decay_t<decltype(k)>::Complex;
          const auto x = testkit::RandomInput<C>(n, 7);
          const auto tw = radix4Table<C>(n, inverse);
          std::vector<C> apart(n), inPlace = x, scratch(n);
          ASSERT_TRUE(k.run(apart, x, tw, scratch, inverse));
          ASSERT_TRUE(k.run(inPlace, inPlace, tw, scratch, inverse));
          EXPECT_TRUE(model::sameBits(&apart[0].re, &inPlace[0].re, 2 * n)) << k.name << " " << n;
        }
      }
    }
  };
  each(kAnySingle);
  each(kAnyDouble);
  if (!ran) GTEST_SKIP() << *testkit::MissingLevel(fftypes::SIMDAVX2);
}

// An any-size kernel with a group table of the caller's.
template <class C>
struct WithGroups {
  const char* name;
  fftypes::SIMDLevel level;
  int radix;
  std::int64_t minimum;
  bool (*run)(std::span<C>, std::span<const C>, std::span<const C>, std::span<C>,
              std::span<const std::int32_t>, bool inverse);
};

template <class C, auto Kernel, bool Fused>
bool radix4With(std::span<C> dst, std::span<const C> src, std::span<const C> tw, std::span<C> scr,
                std::span<const std::int32_t> groups, bool inverse) {
  const auto n = static_cast<std::int64_t>(src.size());
  using R = decltype(C::re);
  return Kernel(dst, src, tw, scr, groups, radix4AVX2Limit(n), inverse, Fused,
                inverse ? R(1) / static_cast<R>(n) : R(1));
}

template <class C, auto Kernel>
bool radix8With(std::span<C> dst, std::span<const C> src, std::span<const C> tw, std::span<C> scr,
                std::span<const std::int32_t> groups, bool inverse) {
  const auto n = static_cast<std::int64_t>(src.size());
  using R = decltype(C::re);
  return Kernel(dst, src, tw, scr, groups, radix8AVX512Limit128(n), inverse,
                inverse ? R(1) / static_cast<R>(n) : R(1));
}

// The group tables a kernel may be handed: every entry in [0, n/radix), repeated or not.
std::vector<std::vector<std::int32_t>> inRangeGroupTables(std::int64_t n, int radix) {
  const auto q = static_cast<std::int32_t>(n / radix);
  std::vector<std::int32_t> last(q, q - 1), zeros(q, 0), first15(q, 0), random(q);
  first15[0] = std::min(15, q - 1);
  std::uint32_t state = 12345;
  for (auto& g : random) {
    state = state * 1664525u + 1013904223u;
    g = static_cast<std::int32_t>((state >> 8) % static_cast<std::uint32_t>(q));
  }
  return {last, zeros, first15, random};
}

// Arrays filled with finite values between guards: a kernel that strays writes a guard, one that
// reads past src or scratch takes a NaN guard into its output.
template <class C>
void expectInsideTheArrays(const WithGroups<C>& k, std::int64_t n) {
  using testkit::CanaryArray;
  const auto un = static_cast<std::size_t>(n);
  const std::vector<C> zeros(un, C{0, 0});
  for (const auto& groups : inRangeGroupTables(n, k.radix)) {
    for (bool inverse : {false, true}) {
      for (bool inPlace : {false, true}) {
        SCOPED_TRACE(testing::Message() << k.name << " n=" << n << " groups[0]=" << groups[0]
                                        << " inverse " << inverse << " in place " << inPlace);
        const std::vector<C> table =
            k.radix == 4 ? radix4Table<C>(n, inverse) : radix8Table<C>(n, inverse);
        CanaryArray<C> src(testkit::RandomInput<C>(n, 3)), dst(zeros), scratch(zeros), tw(table);
        const auto srcBefore = src.Snapshot();
        CanaryArray<C>& out = inPlace ? src : dst;
        ASSERT_TRUE(
            k.run(out.View(), src.ConstView(), tw.ConstView(), scratch.View(), groups, inverse));
        EXPECT_TRUE(out.GuardsIntact());
        EXPECT_TRUE(scratch.GuardsIntact());
        EXPECT_TRUE(inPlace || src.Unchanged(srcBefore));
        bool finite = true;
        for (const C& v : out.ConstView())
          finite = finite && std::isfinite(v.re) && std::isfinite(v.im);
        EXPECT_TRUE(finite) << "a guard was read";
      }
    }
  }
}

const WithGroups<Complex64> kWithGroupsSingle[] = {
    {"Radix4Complex64Asm", fftypes::SIMDAVX2, 4, 16,
     radix4With<Complex64, amd64::Radix4Complex64Asm, false>},
    {"Radix4Complex64Asm fused", fftypes::SIMDAVX2, 4, 16,
     radix4With<Complex64, amd64::Radix4Complex64Asm, true>},
    {"Radix8Complex64Asm", fftypes::SIMDAVX2, 8, 32,
     radix8With<Complex64, amd64::Radix8Complex64Asm>},
    {"Radix8AVX512Complex64Asm", fftypes::SIMDAVX512, 8, 64,
     radix8With<Complex64, amd64::Radix8AVX512Complex64Asm>},
};
const WithGroups<Complex128> kWithGroupsDouble[] = {
    {"Radix4Complex128Asm", fftypes::SIMDAVX2, 4, 16,
     radix4With<Complex128, amd64::Radix4Complex128Asm, false>},
    {"Radix8Complex128Asm", fftypes::SIMDAVX2, 8, 32,
     radix8With<Complex128, amd64::Radix8Complex128Asm>},
    {"Radix8AVX512Complex128Asm", fftypes::SIMDAVX512, 8, 32,
     radix8With<Complex128, amd64::Radix8AVX512Complex128Asm>},
};

TEST(AnySizeKernels, StayInsideTheirArraysForAnyInRangeGroupTable) {
  if (!everyKernelAndModelSize(
          kWithGroupsSingle, kWithGroupsDouble,
          [](const auto& k, std::int64_t n) { expectInsideTheArrays(k, n); })) {
    GTEST_SKIP() << *testkit::MissingLevel(fftypes::SIMDAVX2);
  }
}

TEST(AnySizeKernels, FusedEqualsPlainBitForBit) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  for (std::int64_t n : {32, 128, 2048}) {
    for (bool inverse : {false, true}) {
      const auto x = testkit::RandomInput<Complex64>(n, 5);
      const auto tw = radix4Table<Complex64>(n, inverse);
      std::vector<Complex64> plain(n), fused(n), scratch(n);
      ASSERT_TRUE(
          (runRadix4<Complex64, amd64::Radix4Complex64Asm, false>(plain, x, tw, scratch, inverse)));
      ASSERT_TRUE(
          (runRadix4<Complex64, amd64::Radix4Complex64Asm, true>(fused, x, tw, scratch, inverse)));
      EXPECT_TRUE(model::sameBits(&plain[0].re, &fused[0].re, 2 * n)) << n;
    }
  }
}

// Front ends as routines of the test kit, so every size gets the contract checks.
template <class C>
struct FrontEnd {
  const char* name;
  fftypes::CodeletFunc<C> forward, inverse;
  fftypes::SIMDLevel level;
  int radix;  // 4 or 8: the prepared table's kind and padding
  std::int64_t minimum;
};

const FrontEnd<Complex64> kFrontSingle[] = {
    {"Radix4AVX2", forwardRadix4AVX2Complex64, inverseRadix4AVX2Complex64, fftypes::SIMDAVX2, 4,
     16},
    {"Radix4AVX2Fused", forwardRadix4AVX2FusedComplex64, inverseRadix4AVX2FusedComplex64,
     fftypes::SIMDAVX2, 4, 16},
    {"Radix8AVX2", forwardRadix8AVX2Complex64, inverseRadix8AVX2Complex64, fftypes::SIMDAVX2, 8,
     32},
    {"Radix8AVX512", forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
     fftypes::SIMDAVX512, 8, 64},
};
const FrontEnd<Complex128> kFrontDouble[] = {
    {"Radix4AVX2", forwardRadix4AVX2Complex128, inverseRadix4AVX2Complex128, fftypes::SIMDAVX2, 4,
     16},
    {"Radix4AVX2Fused", forwardRadix4AVX2FusedComplex128, inverseRadix4AVX2FusedComplex128,
     fftypes::SIMDAVX2, 4, 16},
    {"Radix8AVX2", forwardRadix8AVX2Complex128, inverseRadix8AVX2Complex128, fftypes::SIMDAVX2, 8,
     32},
    {"Radix8AVX512", forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
     fftypes::SIMDAVX512, 8, 32},
};

template <class C>
testkit::Routine<C> routineOf(const FrontEnd<C>& f, std::int64_t n, bool inverse) {
  testkit::Routine<C> r;
  r.Name = f.name;
  r.Fn = inverse ? f.inverse : f.forward;
  r.N = n;
  r.Level = f.level;
  r.Inverse = inverse;
  r.Twiddle = testkit::TwiddleKind::Prepared;
  r.TwiddleLength = n + f.radix;
  r.HighestTwiddleRead = n - f.radix - 1;
  r.PrepareTwiddle = f.radix == 4 ? radix4Table<C> : radix8Table<C>;
  r.Scratch = testkit::ScratchRule::InPlaceOnly;
  return r;
}

// Accuracy at every accepted size, once each; in place and refusals at the smallest and at a
// size with a tail stage.
template <class C>
void expectFrontEndContract(const FrontEnd<C>& f) {
  SCOPED_TRACE(f.name);
  for (std::int64_t n = f.minimum; n <= 65536; n *= 2) {
    for (bool inverse : {false, true}) {
      const auto r = routineOf(f, n, inverse);
      EXPECT_TRUE(testkit::CheckAccuracy(r)) << n;
      if (n == f.minimum || n == 2 * f.minimum || n == 1024) {
        EXPECT_TRUE(testkit::CheckInPlace(r)) << n;
        EXPECT_TRUE(testkit::CheckRefusals(r)) << n;
      }
      // In place, the last pass reads the scratch and writes dst; these sizes end in the other
      // forms of that pass (a radix-4 stage, a radix-2 stage after large radix-8 blocks).
      if (n == 256 || n == 8192) {
        EXPECT_TRUE(testkit::CheckInPlace(r)) << n;
      }
    }
  }
}

TEST(SimdFrontEnds, KeepTheCodeletContractAtEverySize) {
  bool ran = false;
  for (const auto& f : kFrontSingle) {
    if (testkit::MissingLevel(f.level)) continue;
    ran = true;
    expectFrontEndContract(f);
  }
  for (const auto& f : kFrontDouble) {
    if (testkit::MissingLevel(f.level)) continue;
    expectFrontEndContract(f);
  }
  if (!ran) GTEST_SKIP() << *testkit::MissingLevel(fftypes::SIMDAVX2);
}

TEST(SimdFrontEnds, RefuseSizesOutsideTheirRule) {
  struct Case {
    const char* name;
    fftypes::CodeletFunc<Complex64> fn;
    fftypes::SIMDLevel level;
    std::vector<std::int64_t> refused;
  };
  const Case cases[] = {
      {"Radix4AVX2", forwardRadix4AVX2Complex64, fftypes::SIMDAVX2, {8, 48, 131072}},
      {"Radix4AVX2Fused", inverseRadix4AVX2FusedComplex64, fftypes::SIMDAVX2, {8, 48, 131072}},
      {"Radix8AVX2", forwardRadix8AVX2Complex64, fftypes::SIMDAVX2, {16, 96, 131072}},
      {"Radix8AVX512", forwardRadix8AVX512Complex64, fftypes::SIMDAVX512, {16, 32, 96, 131072}},
      {"AVX512Radix2", forwardAVX512Radix2Complex64, fftypes::SIMDAVX512, {16, 512, 2048, 32768}},
  };
  for (const auto& c : cases) {
    if (testkit::MissingLevel(c.level)) continue;
    for (std::int64_t n : c.refused) {
      SCOPED_TRACE(testing::Message() << c.name << " n=" << n);
      testkit::CanaryArray<Complex64> src(n), dst(n), tw(n + 8), scratch(n);
      const auto d0 = dst.Snapshot(), s0 = scratch.Snapshot();
      EXPECT_FALSE(c.fn(dst.View(), src.ConstView(), tw.ConstView(), scratch.View()));
      EXPECT_TRUE(dst.Unchanged(d0) && scratch.Unchanged(s0));
    }
  }
  // The single-precision AVX-512 radix-8 kernel itself refuses 32 points, prepared arrays and all.
  if (!testkit::MissingLevel(fftypes::SIMDAVX512)) {
    const std::int64_t n = 32;
    const auto x = testkit::RandomInput<Complex64>(n, 1);
    const auto tw = radix8Table<Complex64>(n, false);
    testkit::CanaryArray<Complex64> dst(n), scratch(n);
    const auto d0 = dst.Snapshot();
    EXPECT_FALSE(amd64::Radix8AVX512Complex64Asm(dst.View(), x, tw, scratch.View(),
                                                 radix8GroupIndices(n), 8, false, 1.0f));
    EXPECT_TRUE(dst.Unchanged(d0));
  }
  for (std::int64_t n : {8, 48, 131072}) {
    EXPECT_EQ(twiddleSizeRadix4AVX2(n), 0) << n;
    EXPECT_EQ(twiddleSizeRadix4AVX2Complex128(n), 0) << n;
  }
  EXPECT_EQ(twiddleSizeRadix4AVX2(16), 20);
  EXPECT_EQ(twiddleSizeRadix4AVX2(65536), 65540);
  EXPECT_EQ(radix8AVX512Limit64(32), 0);
  EXPECT_EQ(radix8AVX512Limit128(32), 8);
}

TEST(SimdFrontEnds, LimitsAndGroupIndicesFollowTheSizeClass) {
  EXPECT_EQ(radix4AVX2Limit(16), 16);
  EXPECT_EQ(radix4AVX2Limit(32), 16);
  EXPECT_EQ(radix4AVX2Limit(32768), 16384);
  EXPECT_EQ(radix4AVX2Limit(65536), 65536);
  EXPECT_EQ(radix8AVX2Limit(64), 64);
  EXPECT_EQ(radix8AVX2Limit(128), 64);
  EXPECT_EQ(radix8AVX2Limit(256), 64);
  struct Case {
    std::int64_t n;
    std::vector<std::int32_t> head;
  };
  const Case radix4[] = {
      {16, {0, 1, 2, 3}},
      {32, {0, 2, 4, 6, 1, 3, 5, 7}},
      {64, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
      {128, {0, 8, 16, 24, 2, 10, 18, 26}},
  };
  for (const auto& c : radix4) {
    const auto idx = radix4GroupIndices(c.n);
    ASSERT_EQ(idx.size(), static_cast<std::size_t>(c.n / 4)) << c.n;
    EXPECT_EQ(spanToVector(idx.first(c.head.size())), c.head) << c.n;
    // One index per group gives all four legs: perm[4g + r] = idx[g] + r·n/4.
    const auto perm = c.n == 16 || c.n == 64 ? math::ComputeBitReversalIndicesRadix4(c.n)
                                             : math::ComputeBitReversalIndicesRadix4Then2(c.n);
    for (std::size_t g = 0; g < idx.size(); ++g)
      for (int r = 0; r < 4; ++r) EXPECT_EQ(perm[4 * g + r], idx[g] + r * c.n / 4);
  }
  // An invalid size answers nothing and leaves the slot of its class to the valid size.
  EXPECT_TRUE(radix4GroupIndices(48).empty());
  EXPECT_TRUE(radix8GroupIndices(96).empty());
  EXPECT_EQ(spanToVector(radix8GroupIndices(32)), (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(spanToVector(radix8GroupIndices(128)),
            (std::vector<std::int32_t>{0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}));
  const auto g512 = radix8GroupIndices(512);
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) EXPECT_EQ(g512[8 * a + b], 8 * b + a);
}

TEST(SimdFrontEnds, PreparedRadix4TableLayout) {
  // n = 16: one stage block of 12 entries e^(−2πi·rj/16), then 8 zeros.
  const auto t16 = radix4Table<Complex128>(16, false);
  ASSERT_EQ(t16.size(), 20u);
  for (int r = 1; r <= 3; ++r) {
    for (int j = 0; j < 4; ++j) {
      const double a = -2 * M_PI * r * j / 16;
      EXPECT_NEAR(t16[(r - 1) * 4 + j].re, std::cos(a), 1e-15);
      EXPECT_NEAR(t16[(r - 1) * 4 + j].im, std::sin(a), 1e-15);
    }
  }
  for (int i = 12; i < 20; ++i) EXPECT_TRUE(t16[i].re == 0 && t16[i].im == 0) << i;
  // n = 32, inverse: a stage block of 12, then the radix-2 block e^(+2πi·j/32), j < 16.
  const auto t32 = radix4Table<Complex64>(32, true);
  for (int j = 0; j < 16; ++j) {
    EXPECT_NEAR(t32[12 + j].re, std::cos(2 * M_PI * j / 32), 1e-7);
    EXPECT_NEAR(t32[12 + j].im, std::sin(2 * M_PI * j / 32), 1e-7);
  }
  // Preparation never writes a destination that is too short, and writes exactly n + 4.
  testkit::CanaryArray<Complex64> shortDst(35), longDst(40);
  const auto s0 = shortDst.Snapshot();
  prepareTwiddleRadix4AVX2(32, false, shortDst.View());
  EXPECT_TRUE(shortDst.Unchanged(s0));
  prepareTwiddleRadix4AVX2(32, false, longDst.View());
  EXPECT_FALSE(std::isnan(longDst.View()[35].re));
  EXPECT_TRUE(std::isnan(longDst.View()[36].re));
}

TEST(SimdFrontEnds, TableOfTheOtherDirectionGivesAWrongResultAndTrue) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  const std::int64_t n = 64;
  const auto x = testkit::RandomInput<Complex64>(n, 3);
  const auto fwdTable = radix4Table<Complex64>(n, false);
  std::vector<Complex64> out(n), scratch(n);
  ASSERT_TRUE(inverseRadix4AVX2Complex64(out, x, fwdTable, scratch));
  EXPECT_FALSE(testkit::MatchesReference<Complex64>(out, x, true));
}

// The inverse of the forward result returns the input, for every front end.
TEST(SimdFrontEnds, InverseUndoesForward) {
  for (const auto& f : kFrontDouble) {
    if (testkit::MissingLevel(f.level)) continue;
    SCOPED_TRACE(f.name);
    const std::int64_t n = 256;
    const auto x = testkit::RandomInput<Complex128>(n, 4);
    std::vector<Complex128> y(n), back(n), scratch(n);
    ASSERT_TRUE(f.forward(
        y, x, f.radix == 4 ? radix4Table<Complex128>(n, false) : radix8Table<Complex128>(n, false),
        scratch));
    ASSERT_TRUE(f.inverse(
        back, y, f.radix == 4 ? radix4Table<Complex128>(n, true) : radix8Table<Complex128>(n, true),
        scratch));
    for (std::int64_t i = 0; i < n; ++i) {
      EXPECT_NEAR(back[i].re, x[i].re, 1e-13);
      EXPECT_NEAR(back[i].im, x[i].im, 1e-13);
    }
  }
}

// The radix-2 wrappers refuse until their table is filled, refuse every other size and a short
// twiddle table, and give the transform at their four sizes with the plain table.
TEST(SimdFrontEnds, AVX512Radix2WrappersNeedTheirTable) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX512);
  std::vector<std::int64_t>* tables[] = {&bitrevSize1024Radix2, &bitrevSize4096Radix2,
                                         &bitrevSize8192Radix2, &bitrevSize16384Radix2};
  const std::int64_t sizes[] = {1024, 4096, 8192, 16384};
  {
    const auto saved = bitrevSize1024Radix2;
    bitrevSize1024Radix2.clear();
    const auto x = testkit::RandomInput<Complex64>(1024, 1);
    const auto tw = math::ComputeTwiddleFactors<Complex64>(1024);
    testkit::CanaryArray<Complex64> dst(1024), scratch(1024);
    const auto d0 = dst.Snapshot();
    EXPECT_FALSE(forwardAVX512Radix2Complex64(dst.View(), x, tw, scratch.View()));
    EXPECT_TRUE(dst.Unchanged(d0));
    bitrevSize1024Radix2 = saved;
  }
  for (int i = 0; i < 4; ++i) {
    if (tables[i]->empty()) *tables[i] = math::ComputeBitReversalIndices(sizes[i]);
  }
  for (int i = 0; i < 4; ++i) {
    for (bool inverse : {false, true}) {
      testkit::Routine<Complex64> r;
      r.Name = inverse ? "inverseAVX512Radix2Complex64" : "forwardAVX512Radix2Complex64";
      r.Fn = inverse ? inverseAVX512Radix2Complex64 : forwardAVX512Radix2Complex64;
      r.N = sizes[i];
      r.Level = fftypes::SIMDAVX512;
      r.Inverse = inverse;
      r.HighestTwiddleRead = sizes[i] / 2 - 1;
      SCOPED_TRACE(sizes[i]);
      EXPECT_TRUE(testkit::CheckAccuracy(r));
      if (i == 0) {
        EXPECT_TRUE(testkit::CheckInPlace(r));
        EXPECT_TRUE(testkit::CheckRefusals(r));
      }
    }
  }
}

}  // namespace
}  // namespace ostrel::fft::kernels
