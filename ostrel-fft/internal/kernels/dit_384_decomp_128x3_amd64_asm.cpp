#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"

#include "ostrel-fft/internal/kernels/radix4_avx2.hpp"

namespace ostrel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

constinit std::span<const Complex64> dit384Sub128FwdTwiddleC64;
constinit std::span<const Complex64> dit384Sub128InvTwiddleC64;
constinit std::span<const Complex128> dit384Sub128FwdTwiddleC128;
constinit std::span<const Complex128> dit384Sub128InvTwiddleC128;

namespace {
constinit std::array<Complex64, 132> fwd64{};
constinit std::array<Complex64, 132> inv64{};
constinit std::array<Complex128, 132> fwd128{};
constinit std::array<Complex128, 132> inv128{};
} // namespace

std::array<Complex64, 132> newDIT384Sub128TwiddleC64(bool inverse) noexcept {
  std::array<Complex64, 132> t{};
  prepareTwiddleRadix4AVX2(128, inverse, t);
  return t;
}

std::array<Complex128, 132> newDIT384Sub128TwiddleC128(bool inverse) noexcept {
  std::array<Complex128, 132> t{};
  prepareTwiddleRadix4AVX2Complex128(128, inverse, t);
  return t;
}

void initDIT384Sub128Twiddles() noexcept {
  fwd64 = newDIT384Sub128TwiddleC64(false);
  dit384Sub128FwdTwiddleC64 = fwd64;
  inv64 = newDIT384Sub128TwiddleC64(true);
  dit384Sub128InvTwiddleC64 = inv64;
  fwd128 = newDIT384Sub128TwiddleC128(false);
  dit384Sub128FwdTwiddleC128 = fwd128;
  inv128 = newDIT384Sub128TwiddleC128(true);
  dit384Sub128InvTwiddleC128 = inv128;
}

} // namespace ostrel::fft::kernels
