#include "ostrel-fft/internal/kernels/radix8_simd.hpp"

#include <bit>

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/avx512.hpp"
#include "ostrel-fft/internal/kernels/radix8_ladder.hpp"
#include "support/immortal.hpp"

namespace ostrel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

namespace {

constinit support::Immortal<std::vector<std::int64_t>> bitrev1024;
constinit support::Immortal<std::vector<std::int64_t>> bitrev4096;
constinit support::Immortal<std::vector<std::int64_t>> bitrev8192;
constinit support::Immortal<std::vector<std::int64_t>> bitrev16384;

}  // namespace

constinit std::vector<std::int64_t>& bitrevSize1024Radix2 = bitrev1024.value;
constinit std::vector<std::int64_t>& bitrevSize4096Radix2 = bitrev4096.value;
constinit std::vector<std::int64_t>& bitrevSize8192Radix2 = bitrev8192.value;
constinit std::vector<std::int64_t>& bitrevSize16384Radix2 = bitrev16384.value;

namespace {

bool powerOfTwoIn(std::int64_t n, std::int64_t minimum) {
  // A bit test: the baseline build has no popcount instruction, so has_single_bit is a call.
  return n >= minimum && n <= 65536 && (n & (n - 1)) == 0;
}

// n, n/2 or n/4 by log2 n mod 3 for a power of two in [minimum, 65536], else 0.
std::int64_t stageLimit(std::int64_t n, std::int64_t minimum) {
  if (!powerOfTwoIn(n, minimum)) return 0;
  const int rest = std::countr_zero(static_cast<std::uint64_t>(n)) % 3;
  return rest == 0 ? n : rest == 1 ? n / 2 : n / 4;
}

template <class C, class Kernel>
bool radix8FrontEnd(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                    std::span<C> scratch, std::int64_t minimum, bool inverse, Kernel kernel) {
  const auto n = static_cast<std::int64_t>(src.size());
  const std::int64_t limit = stageLimit(n, minimum);
  if (limit == 0) return false;
  using R = decltype(C::re);
  const R scale = inverse ? R(1) / static_cast<R>(n) : R(1);
  return kernel(dst, src, twiddle, scratch, radix8GroupIndices(n), limit, inverse, scale);
}

template <class Kernel>
bool radix2Wrapper(std::span<Complex64> dst, std::span<const Complex64> src,
                   std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                   Kernel kernel) {
  const auto table = avx512CodeletBitrev(static_cast<std::int64_t>(src.size()));
  if (table.empty()) return false;
  return kernel(dst, src, twiddle, scratch, table);
}

}  // namespace

std::int64_t radix8AVX2Limit(std::int64_t n) { return stageLimit(n, 32); }
std::int64_t radix8AVX512Limit64(std::int64_t n) { return stageLimit(n, 64); }
std::int64_t radix8AVX512Limit128(std::int64_t n) { return stageLimit(n, 32); }

std::span<const std::int64_t> avx512CodeletBitrev(std::int64_t n) {
  switch (n) {
    case 1024:
      return bitrevSize1024Radix2;
    case 4096:
      return bitrevSize4096Radix2;
    case 8192:
      return bitrevSize8192Radix2;
    case 16384:
      return bitrevSize16384Radix2;
    default:
      return {};
  }
}

#define OSTREL_RADIX8_FRONT_END(name, C, minimum, inverse, kernel)                         \
  bool name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,          \
            std::span<C> scratch) {                                                        \
    return radix8FrontEnd<C>(dst, src, twiddle, scratch, minimum, inverse, amd64::kernel); \
  }
OSTREL_RADIX8_FRONT_END(forwardRadix8AVX2Complex64, Complex64, 32, false, Radix8Complex64Asm)
OSTREL_RADIX8_FRONT_END(inverseRadix8AVX2Complex64, Complex64, 32, true, Radix8Complex64Asm)
OSTREL_RADIX8_FRONT_END(forwardRadix8AVX2Complex128, Complex128, 32, false, Radix8Complex128Asm)
OSTREL_RADIX8_FRONT_END(inverseRadix8AVX2Complex128, Complex128, 32, true, Radix8Complex128Asm)
OSTREL_RADIX8_FRONT_END(forwardRadix8AVX512Complex64, Complex64, 64, false,
                        Radix8AVX512Complex64Asm)
OSTREL_RADIX8_FRONT_END(inverseRadix8AVX512Complex64, Complex64, 64, true, Radix8AVX512Complex64Asm)
OSTREL_RADIX8_FRONT_END(forwardRadix8AVX512Complex128, Complex128, 32, false,
                        Radix8AVX512Complex128Asm)
OSTREL_RADIX8_FRONT_END(inverseRadix8AVX512Complex128, Complex128, 32, true,
                        Radix8AVX512Complex128Asm)
#undef OSTREL_RADIX8_FRONT_END

bool forwardAVX512Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return radix2Wrapper(dst, src, twiddle, scratch, amd64::ForwardAVX512Complex64Asm);
}

bool inverseAVX512Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return radix2Wrapper(dst, src, twiddle, scratch, amd64::InverseAVX512Complex64Asm);
}

}  // namespace ostrel::fft::kernels
