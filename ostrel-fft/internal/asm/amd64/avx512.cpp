// Length tests of the AVX-512 kernels, then the raw 512-bit entries.

#include "ostrel-fft/internal/asm/amd64/avx512.hpp"

#include <bit>

#include "ostrel-fft/internal/asm/amd64/avx512_abi.hpp"
#include "ostrel-fft/internal/asm/amd64/raw_args.hpp"

namespace ostrel::fft::amd64 {

namespace {

bool radix2(std::span<Complex64> dst, std::span<const Complex64> src,
            std::span<const Complex64> twiddle, std::span<Complex64> scratch,
            std::span<const std::int64_t> bitrev, bool inverse) {
  const std::size_t n = src.size();
  if (n == 0) return true;
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n || bitrev.size() < n) return false;
  if (n == 1) {
    dst[0] = src[0];
    return true;
  }
  if (n < 16 || !std::has_single_bit(n)) return false;
  avx512::radix2Complex64(reals(dst), reals(src), reals(twiddle), reals(scratch), bitrev.data(),
                          static_cast<std::int64_t>(n), inverse);
  return true;
}

}  // namespace

bool ForwardAVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                               std::span<const std::int64_t> bitrev) {
  return radix2(dst, src, twiddle, scratch, bitrev, false);
}

bool InverseAVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                               std::span<const std::int64_t> bitrev) {
  return radix2(dst, src, twiddle, scratch, bitrev, true);
}

bool Radix8AVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                              std::span<const std::int32_t> groups, std::int64_t limit,
                              bool inverse, float scale) {
  if (!anySizeLengthsOK(8, 64, dst, src, twiddle, scratch, groups)) return false;
  avx512::radix8Complex64(reals(dst), reals(src), reals(twiddle), reals(scratch), groups.data(),
                          static_cast<std::int64_t>(src.size()), limit, inverse, scale);
  return true;
}

bool Radix8AVX512Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                               std::span<const std::int32_t> groups, std::int64_t limit,
                               bool inverse, double scale) {
  if (!anySizeLengthsOK(8, 32, dst, src, twiddle, scratch, groups)) return false;
  avx512::radix8Complex128(reals(dst), reals(src), reals(twiddle), reals(scratch), groups.data(),
                           static_cast<std::int64_t>(src.size()), limit, inverse, scale);
  return true;
}

}  // namespace ostrel::fft::amd64
