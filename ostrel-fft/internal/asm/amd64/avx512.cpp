// Length tests of the AVX-512 kernels, then the raw 512-bit entries.

#include "ostrel-fft/internal/asm/amd64/avx512.hpp"

#include <bit>

#include "ostrel-fft/internal/asm/amd64/avx512_abi.hpp"
#include "ostrel-fft/internal/asm/amd64/raw_args.hpp"

namespace ostrel::fft::amd64 {

namespace {

// Shared body of both directions. The length comes from the source alone; the other spans may be
// longer, and what lies past n is not used. The entries of bitrev are passed on as they stand, so
// the caller must supply valid source indices.
bool radix2(std::span<Complex64> dst, std::span<const Complex64> src,
            std::span<const Complex64> twiddle, std::span<Complex64> scratch,
            std::span<const std::int64_t> bitrev, bool inverse) {
  const std::size_t n = src.size();
  if (n == 0) return true;
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n || bitrev.size() < n) return false;
  // One is a power of two but lies below the kernel's minimum, so it has to be answered before the
  // next test, which would refuse it. The length test above comes first because this branch
  // already writes dst[0].
  if (n == 1) {
    dst[0] = src[0];
    return true;
  }
  // Lengths 8 and 24 are both refused, the first as too short, the second as no power of two; 32
  // passes.
  if (n < 16 || !std::has_single_bit(n)) return false;
  // The count passed is in complex values, although the pointers address single reals.
  avx512::radix2Complex64(reals(dst), reals(src), reals(twiddle), reals(scratch), bitrev.data(),
                          static_cast<std::int64_t>(n), inverse);
  return true;
}

}  // namespace

// Both directions take the same forward table; the flag alone tells them apart.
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
  // 64 is the smallest length accepted: an eighth of it, 8 values, fills one 512-bit register in
  // single precision.
  return anySizeKernel(8, 64, dst, src, twiddle, scratch, groups, avx512::radix8Complex64, limit,
                       inverse, scale);
}

bool Radix8AVX512Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                               std::span<const std::int32_t> groups, std::int64_t limit,
                               bool inverse, double scale) {
  // A double precision register holds 4 values, so the smallest length drops to 8 · 4 = 32.
  return anySizeKernel(8, 32, dst, src, twiddle, scratch, groups, avx512::radix8Complex128, limit,
                       inverse, scale);
}

namespace {

// The raw entry gets neither a length nor the scratch buffer. Its size is built in, so `size` must
// be the one `raw` was written for; scratch is tested only to keep the common codelet contract.
template <class C, class Raw>
bool fixedCodelet(std::size_t size, std::span<C> dst, std::span<const C> src,
                  std::span<const C> twiddle, std::span<C> scratch, bool inverse, Raw raw) {
  if (!fixedLengthsOK(size, dst, src, twiddle, scratch)) return false;
  raw(reals(dst), reals(src), reals(twiddle), inverse);
  return true;
}

}  // namespace

// Defines the forward and inverse entry of one codelet. N goes into both the name and the length
// test, and C is pasted into the name as well as used as the type, so it must be a plain
// identifier. The pasted name has to match the header's declaration, or the declared function
// stays undefined at link time.
#define OSTREL_AVX512_CODELET(N, scheme, C, raw)                                                \
  bool ForwardAVX512Size##N##scheme##C##Asm(std::span<C> dst, std::span<const C> src,           \
                                            std::span<const C> twiddle, std::span<C> scratch) { \
    return fixedCodelet<C>(N, dst, src, twiddle, scratch, false, avx512::raw);                  \
  }                                                                                             \
  bool InverseAVX512Size##N##scheme##C##Asm(std::span<C> dst, std::span<const C> src,           \
                                            std::span<const C> twiddle, std::span<C> scratch) { \
    return fixedCodelet<C>(N, dst, src, twiddle, scratch, true, avx512::raw);                   \
  }
// Each line pairs a size and scheme with the raw kernel of the same size. The scheme is part of
// the name because one size can have several, as 64 does in single precision.
OSTREL_AVX512_CODELET(8, Radix8, Complex64, size8Radix8Complex64)
OSTREL_AVX512_CODELET(16, Radix16, Complex64, size16Radix16Complex64)
OSTREL_AVX512_CODELET(32, Radix4Then2, Complex64, size32Radix4Then2Complex64)
OSTREL_AVX512_CODELET(64, Radix2, Complex64, size64Radix2Complex64)
OSTREL_AVX512_CODELET(64, Radix4, Complex64, size64Radix4Complex64)
OSTREL_AVX512_CODELET(128, Radix8Then2, Complex64, size128Radix8Then2Complex64)
OSTREL_AVX512_CODELET(256, Radix8Then2, Complex64, size256Radix8Then2Complex64)
OSTREL_AVX512_CODELET(4, Radix4, Complex128, size4Radix4Complex128)
OSTREL_AVX512_CODELET(8, Radix8, Complex128, size8Radix8Complex128)
OSTREL_AVX512_CODELET(16, Radix4, Complex128, size16Radix4Complex128)
OSTREL_AVX512_CODELET(32, Radix4Then2, Complex128, size32Radix4Then2Complex128)
OSTREL_AVX512_CODELET(64, Radix4, Complex128, size64Radix4Complex128)
OSTREL_AVX512_CODELET(128, Radix4Then2, Complex128, size128Radix4Then2Complex128)
#undef OSTREL_AVX512_CODELET

}  // namespace ostrel::fft::amd64
