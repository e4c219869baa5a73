// Length tests of the AVX2 kernels, then the raw 256-bit entries.

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"

#include <cstddef>

#include "ostrel-fft/internal/asm/amd64/avx2_abi.hpp"
#include "ostrel-fft/internal/asm/amd64/raw_args.hpp"

namespace ostrel::fft::amd64 {

namespace {

// Tests the lengths, then strips the spans to scalar pointers for the raw kernel. C is named by
// the caller and Raw is deduced.
template <class C, class Raw>
bool fixedCodelet(std::size_t size, std::span<C> dst, std::span<const C> src,
                  std::span<const C> twiddle, std::span<C> scratch, bool inverse, Raw raw) {
  // The kernel receives no lengths, so this test has to come first. On failure dst is still
  // untouched.
  if (!fixedLengthsOK(size, dst, src, twiddle, scratch)) return false;
  raw(reals(dst), reals(src), reals(twiddle), reals(scratch), inverse);
  return true;
}

}  // namespace

// Defines the forward and inverse function of one codelet; both use the same kernel and differ
// only in the inverse flag. C serves as element type and as part of the name, so (8, Radix4,
// Complex64, ...) gives ForwardAVX2Size8Radix4Complex64Asm, which must match the header. N must be
// the size raw is written for, because the kernel is never told what length was tested.
#define OSTREL_AVX2_CODELET(N, scheme, C, raw)                                                \
  bool ForwardAVX2Size##N##scheme##C##Asm(std::span<C> dst, std::span<const C> src,           \
                                          std::span<const C> twiddle, std::span<C> scratch) { \
    return fixedCodelet<C>(N, dst, src, twiddle, scratch, false, avx2::raw);                  \
  }                                                                                           \
  bool InverseAVX2Size##N##scheme##C##Asm(std::span<C> dst, std::span<const C> src,           \
                                          std::span<const C> twiddle, std::span<C> scratch) { \
    return fixedCodelet<C>(N, dst, src, twiddle, scratch, true, avx2::raw);                   \
  }
// Single precision covers sizes 4 to 64, double precision size 8 only.
OSTREL_AVX2_CODELET(4, Radix4, Complex64, size4Radix4Complex64)
OSTREL_AVX2_CODELET(8, Radix2, Complex64, size8Radix2Complex64)
OSTREL_AVX2_CODELET(8, Radix4, Complex64, size8Radix4Complex64)
OSTREL_AVX2_CODELET(8, Radix8, Complex64, size8Radix8Complex64)
OSTREL_AVX2_CODELET(16, Radix2, Complex64, size16Radix2Complex64)
OSTREL_AVX2_CODELET(16, Radix16, Complex64, size16Radix16Complex64)
OSTREL_AVX2_CODELET(32, Radix2, Complex64, size32Radix2Complex64)
OSTREL_AVX2_CODELET(32, Radix32, Complex64, size32Radix32Complex64)
OSTREL_AVX2_CODELET(64, Radix2, Complex64, size64Radix2Complex64)
OSTREL_AVX2_CODELET(8, Radix2, Complex128, size8Radix2Complex128)
OSTREL_AVX2_CODELET(8, Radix4, Complex128, size8Radix4Complex128)
OSTREL_AVX2_CODELET(8, Radix8, Complex128, size8Radix8Complex128)
#undef OSTREL_AVX2_CODELET

bool Radix4Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        bool /*fused*/, float scale) {
  // 4 is the radix and 16 the smallest length. For n = 64 the contract asks for 68 twiddles and 16
  // group indices, with limit 64; for n = 32, where log2 n is odd, limit is 16. The fused flag is
  // ignored, which is allowed because both settings promise the same result.
  return anySizeKernel(4, 16, dst, src, twiddle, scratch, groups, avx2::radix4Complex64, limit,
                       inverse, scale);
}

bool Radix4Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         bool /*fused*/, double scale) {
  // The same 4 and 16 as in single precision: lengths count complex values, not bytes or vector
  // lanes.
  return anySizeKernel(4, 16, dst, src, twiddle, scratch, groups, avx2::radix4Complex128, limit,
                       inverse, scale);
}

bool Radix8Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        float scale) {
  // Radix 8, from 32 points up. Limit is 64 for n = 64, 128 and 256 alike: log2 n mod 3 is 0, 1
  // and 2, so it is n, n/2 and n/4, and the last two sizes end with a radix-2 and a radix-4 stage.
  return anySizeKernel(8, 32, dst, src, twiddle, scratch, groups, avx2::radix8Complex64, limit,
                       inverse, scale);
}

bool Radix8Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         double scale) {
  // Takes the same radix and minimum as the single-precision form; only the kernel and the type of
  // scale differ.
  return anySizeKernel(8, 32, dst, src, twiddle, scratch, groups, avx2::radix8Complex128, limit,
                       inverse, scale);
}

// Unlike the transforms above, these return nothing and test nothing, and reals() drops the
// lengths, so a short span would be overrun. With R = 3 and span = 7 each array must hold 21
// values; the single-precision kernel does lanes 0 to 3 of each block and the double one lanes 0
// to 5, leaving the rest to the caller.
#define OSTREL_AVX2_STAGE(R)                                                                     \
  void MixedRadixStage##R##Complex64AVX2Asm(                                                     \
      std::span<Complex64> dst, std::span<const Complex64> input,                                \
      std::span<const Complex64> table, std::int64_t span, bool inverse) {                       \
    avx2::mixedRadixStage##R##Complex64(reals(dst), reals(input), reals(table), span, inverse);  \
  }                                                                                              \
  void MixedRadixStage##R##Complex128AVX2Asm(                                                    \
      std::span<Complex128> dst, std::span<const Complex128> input,                              \
      std::span<const Complex128> table, std::int64_t span, bool inverse) {                      \
    avx2::mixedRadixStage##R##Complex128(reals(dst), reals(input), reals(table), span, inverse); \
  }
// Each line defines a single- and a double-precision stage, whose names must match those the
// header's macro of the same name declares.
OSTREL_AVX2_STAGE(3)
OSTREL_AVX2_STAGE(5)
OSTREL_AVX2_STAGE(7)
OSTREL_AVX2_STAGE(11)
#undef OSTREL_AVX2_STAGE

}  // namespace ostrel::fft::amd64
