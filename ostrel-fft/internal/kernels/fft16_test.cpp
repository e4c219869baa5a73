// The 16-point kernels: their constants, their exact results and their accuracy.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ostrel-fft/internal/kernels/dit_256_radix16.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::kernels {
namespace {

using V64 = std::array<Complex64, 16>;
using V128 = std::array<Complex128, 16>;

// Comparing bit patterns makes a constant fail even when it is one unit in the last place off. The
// inverse scale is a power of two, 1/16 = 2^-4, so its encoding has an all-zero fraction.
TEST(Fft16, ConstantsAreTheCorrectlyRoundedValues) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(detail::fft16Cos<Complex64>), 0x3F6C835Eu);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(detail::fft16Sin<Complex64>), 0x3EC3EF15u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(detail::fft16Root<Complex64>), 0x3F3504F3u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(detail::inverseScale<16, Complex64>), 0x3D800000u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(detail::fft16Cos<Complex128>), 0x3FED906BCF328D46ull);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(detail::fft16Sin<Complex128>), 0x3FD87DE2A6AEA963ull);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(detail::fft16Root<Complex128>), 0x3FE6A09E667F3BCDull);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(detail::inverseScale<16, Complex128>),
            0x3FB0000000000000ull);
}

// The four kernels behind one signature per element type.
template <class V>
struct Kernel {
  const char* name;
  // The array goes in and comes back by value, so a kernel cannot change the caller's input.
  V (*fn)(V) noexcept;
  // Selects the reference direction in checkKernels and tells it to apply the 1/16 itself.
  bool inverse;
};

template <class V>
std::vector<Kernel<V>> kernels();
template <>
std::vector<Kernel<V64>> kernels() {
  return {{"fft16Complex64", &fft16Complex64, false},
          {"fft16Complex64Inverse", &fft16Complex64Inverse, true}};
}
template <>
std::vector<Kernel<V128>> kernels() {
  return {{"fft16Complex128", &fft16Complex128, false},
          {"fft16Complex128Inverse", &fft16Complex128Inverse, true}};
}

// Entry i is i with its four bits reversed: 1 (0001) gives 8 (1000), 3 (0011) gives 12 (1100).
constexpr std::array<std::size_t, 16> kBitReversed{0, 8, 4, 12, 2, 10, 6, 14,
                                                   1, 9, 5, 13, 3, 11, 7, 15};

template <class V>
void checkKernels() {
  using C = typename V::value_type;
  for (const auto& k : kernels<V>()) {
    SCOPED_TRACE(k.name);
    // Impulse: sixteen ones.
    V v{};
    v[0] = C{1, 0};
    // x[0] has factor 1 in every output, and the other inputs are zero, so no rounding occurs and
    // exact comparison is valid.
    for (const C& r : k.fn(v)) {
      EXPECT_EQ(r.re, 1);
      EXPECT_EQ(r.im, 0);
    }
    // v1 carries x[8]: (-1)^k, exactly, in both directions.
    v = V{};
    // Output k gets exp(-+2 pi i 8k/16) = exp(-+pi i k), so the sign of the exponent makes no
    // difference: k = 3 gives -1 either way.
    v[1] = C{1, 0};
    const V alt = k.fn(v);
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(alt[i].re, i % 2 == 0 ? 1 : -1) << i;
      EXPECT_EQ(alt[i].im, 0) << i;
    }
    // Bit-reversed input in, natural order out, unscaled in both directions.
    const std::vector<C> x = testkit::RandomInput<C>(16, 51);
    for (std::size_t i = 0; i < 16; ++i) v[i] = x[kBitReversed[i]];
    V r = k.fn(v);
    if (k.inverse) {
      // The factor 1/16 is a power of two, so applying it here adds no rounding error to the
      // comparison.
      for (C& c : r) c = scaleParts(c, Real<C>(1) / Real<C>(16));
    }
    EXPECT_TRUE(testkit::MatchesReference<C>(std::span<const C>(r.data(), 16), x, k.inverse));
  }
}

TEST(Fft16, KernelsSinglePrecision) { checkKernels<V64>(); }
TEST(Fft16, KernelsDoublePrecision) { checkKernels<V128>(); }

}  // namespace
}  // namespace ostrel::fft::kernels
