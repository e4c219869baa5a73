// The AVX-512 any-size radix-2 kernels: their edge lengths, bit for bit their scalar model, and
// the contract (refusals on canaries, in place, accuracy).

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/avx512.hpp"
#include "ostrel-fft/internal/asm/amd64/scalar_model.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/gate.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::amd64 {
namespace {

using fftypes::Complex64;
using model::Cx;
using Kernel = bool (*)(std::span<Complex64>, std::span<const Complex64>,
                        std::span<const Complex64>, std::span<Complex64>,
                        std::span<const std::int64_t>);

// Every stage multiplies every upper leg, column 0 and the first stage included.
std::vector<Cx<float>> radix2Model(const std::vector<Cx<float>>& x,
                                   const std::vector<Cx<float>>& tw,
                                   const std::vector<std::int64_t>& bitrev, bool inverse) {
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  std::vector<Cx<float>> w(x.size());
  // Puts the input in the order given by bitrev, so the stages below can combine neighbours inside
  // w and leave the result in natural order. Nothing checks the table here: it must hold at least
  // n entries, each from 0 to n - 1.
  for (std::int64_t i = 0; i < n; ++i) w[i] = x[bitrev[i]];
  for (std::int64_t size = 2; size <= n; size *= 2) {
    // One n-entry table serves all stages by striding. With n = 16 and size = 4, half is 2 and
    // step is 4, so columns 0 and 1 read tw[0] and tw[4]; the index stays below n / 2.
    const std::int64_t half = size / 2, step = n / size;
    for (std::int64_t b = 0; b < n; b += size) {
      for (std::int64_t j = 0; j < half; ++j) {
        const Cx<float> t = inverse ? model::mulConj(w[b + j + half], tw[j * step])
                                    : model::mul(w[b + j + half], tw[j * step]);
        // The upper leg is copied out first, because the next line overwrites it while the
        // difference still needs the old value.
        const Cx<float> a = w[b + j];
        w[b + j] = a + t;
        w[b + j + half] = a - t;
      }
    }
  }
  // The scaling comes once, after the last stage. For a power of two the factor is exact in float,
  // for example 1/1024, so it adds no rounding of its own.
  if (inverse) {
    const float s = 1.0f / static_cast<float>(n);
    for (auto& c : w) c = model::scale(c, s);
  }
  return w;
}

TEST(AVX512Radix2, EdgeLengths) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX512);
  for (Kernel k : {ForwardAVX512Complex64Asm, InverseAVX512Complex64Asm}) {
    // Empty source: true, whatever the other arrays are.
    EXPECT_TRUE(k({}, {}, {}, {}, {}));
    // One value is copied, never scaled.
    const std::vector<Complex64> one = {{3.5f, -2.25f}}, tw = {{1, 0}};
    std::vector<Complex64> out = {{0, 0}}, scr(1);
    const std::vector<std::int64_t> br = {0};
    EXPECT_TRUE(k(out, one, tw, scr, br));
    EXPECT_EQ(out[0].re, 3.5f);
    EXPECT_EQ(out[0].im, -2.25f);
    // One value with a short array is refused before the copy.
    EXPECT_FALSE(k({}, one, tw, scr, br));
    // 2, 4 and 8 are powers of two below 16, the smallest length transformed in the last test,
    // while 24 is large enough but no power of two. Both kinds must be refused although the arrays
    // have full length.
    for (std::int64_t n : {2, 4, 8, 24}) {
      SCOPED_TRACE(n);
      testkit::CanaryArray<Complex64> src(testkit::RandomInput<Complex64>(n, 1)), dst(n), t(n),
          s(n);
      // Right in length and with indices in range, so the table's size cannot be what causes the
      // refusal.
      const std::vector<std::int64_t> bitrev(n, 0);
      const auto d0 = dst.Snapshot(), s0 = s.Snapshot();
      EXPECT_FALSE(k(dst.View(), src.ConstView(), t.ConstView(), s.View(), bitrev));
      EXPECT_TRUE(dst.Unchanged(d0) && s.Unchanged(s0));
    }
  }
}

// Each case shortens exactly one array by one element, 63 instead of 64, so a kernel that forgets
// one length check fails under that array's name.
TEST(AVX512Radix2, ShortArraysAreRefusedAndNothingWritten) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX512);
  const std::int64_t n = 64;
  const auto bitrev = math::ComputeBitReversalIndices(n);
  const auto tw = math::ComputeTwiddleFactors<Complex64>(n);
  const auto x = testkit::RandomInput<Complex64>(n, 2);
  struct Case {
    const char* what;
    std::int64_t dst, twiddle, scratch, bitrev;
  };
  const Case cases[] = {{"dst", n - 1, n, n, n},
                        {"twiddle", n, n - 1, n, n},
                        {"scratch", n, n, n - 1, n},
                        {"bitrev", n, n, n, n - 1}};
  for (Kernel k : {ForwardAVX512Complex64Asm, InverseAVX512Complex64Asm}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      testkit::CanaryArray<Complex64> src(x), dst(c.dst),
          t(std::span<const Complex64>(tw).first(c.twiddle)), s(c.scratch);
      const auto d0 = dst.Snapshot(), s0 = s.Snapshot(), x0 = src.Snapshot();
      EXPECT_FALSE(k(dst.View(), src.ConstView(), t.ConstView(), s.View(),
                     std::span<const std::int64_t>(bitrev).first(c.bitrev)));
      EXPECT_TRUE(dst.Unchanged(d0) && s.Unchanged(s0) && src.Unchanged(x0));
    }
  }
}

TEST(AVX512Radix2, EqualsTheScalarModelAndTheTransform) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX512);
  // These have 4, 5, 7 and 10 stages, so both even and odd stage counts are covered.
  for (std::int64_t n : {16, 32, 128, 1024}) {
    const auto bitrev = math::ComputeBitReversalIndices(n);
    const auto tw = math::ComputeTwiddleFactors<Complex64>(n);
    const auto x = testkit::RandomInput<Complex64>(n, 3);
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << (inverse ? " inverse" : ""));
      const Kernel k = inverse ? InverseAVX512Complex64Asm : ForwardAVX512Complex64Asm;
      std::vector<Complex64> got(n), scratch(n);
      ASSERT_TRUE(k(got, x, tw, scratch, bitrev));
      // The model's arithmetic depends on this shared mode, so it has to be set before radix2Model
      // runs.
      model::fusion = model::Fusion::Cross;
      const auto want = radix2Model(model::of(x), model::of(tw), bitrev, inverse);
      // The count is in floats, two per complex value: n = 16 compares 32 of them.
      EXPECT_TRUE(model::sameBits(&got[0].re, &want[0].re, 2 * n));
      // A control: the other mode must give different bits for the same input. Otherwise the match
      // above would say nothing about how the kernel fuses its operations.
      model::fusion = model::Fusion::Other;
      EXPECT_FALSE(model::sameBits(
          &want[0].re, &radix2Model(model::of(x), model::of(tw), bitrev, inverse)[0].re, 2 * n));
      model::fusion = model::Fusion::Cross;
      // Agreeing with the model shows only that both do the same arithmetic; this compares the
      // result with a separate reference for the transform.
      EXPECT_TRUE(testkit::MatchesReference<Complex64>(got, x, inverse));
      // In place: the same bits, computed in scratch.
      std::vector<Complex64> both = x;
      ASSERT_TRUE(k(both, both, tw, scratch, bitrev));
      EXPECT_TRUE(model::sameBits(&got[0].re, &both[0].re, 2 * n));
    }
  }
}

}  // namespace
}  // namespace ostrel::fft::amd64
