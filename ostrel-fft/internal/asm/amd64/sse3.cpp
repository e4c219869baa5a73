// Length tests of the SSE3 codelets, then the raw routine of the SSE3 unit with its table and
// inverse factor.

#include "ostrel-fft/internal/asm/amd64/sse3.hpp"

#include <cstddef>
#include <iterator>

#include "ostrel-fft/internal/asm/amd64/sse3_abi.hpp"
#include "ostrel-fft/internal/asm/amd64/tables.hpp"

namespace ostrel::fft::amd64 {
namespace {

using fftypes::Complex64;

// Holds the four arguments of a codelet without owning their memory. The macro and the 32768-point
// entries fill it by position, so the member order matters: dst and scratch share a type, as do
// src and twiddle, and swapping either pair would still compile.
struct Views {
  std::span<Complex64> dst;
  std::span<const Complex64> src;
  std::span<const Complex64> twiddle;
  std::span<Complex64> scratch;

  // The source length must equal n exactly, because it is what fixes the transform size; the other
  // three only need room for n values and may be longer.
  bool fit(std::size_t n) const {
    return src.size() == n && dst.size() >= n && twiddle.size() >= n && scratch.size() >= n;
  }
  // These views hand out bare floats, two per complex value: value k has its real part at 2k and
  // its imaginary part at 2k + 1. The lengths are lost here, so fit has to come first.
  float* d() const { return reinterpret_cast<float*>(dst.data()); }
  const float* s() const { return reinterpret_cast<const float*>(src.data()); }
  const float* t() const { return reinterpret_cast<const float*>(twiddle.data()); }
  float* x() const { return reinterpret_cast<float*>(scratch.data()); }
};

// For routines written for a single size: raw is not told the length, so the n tested here must be
// the size that raw works on. A mismatched row would compile and then test the wrong length. On
// false, raw has not run and dst is unchanged.
bool fixed(const Views& v, std::size_t n, sse3::RawCodelet raw, const std::int64_t* perm,
           bool inverse, float scale) {
  if (!v.fit(n)) return false;
  raw(v.d(), v.s(), v.t(), v.x(), perm, inverse, scale);
  return true;
}

using StagedRaw = void (*)(float*, const float*, const float*, float*, const std::int64_t*,
                           std::int64_t, bool, float);

// For routines that serve several sizes: the length goes along as an argument, so StagedRadix4 can
// be used for 256, 1024, 4096 and 16384 points. The table must belong to the same n, since only
// its address is passed on.
bool staged(const Views& v, std::size_t n, StagedRaw raw, const std::int64_t* perm, bool inverse,
            float scale) {
  if (!v.fit(n)) return false;
  raw(v.d(), v.s(), v.t(), v.x(), perm, static_cast<std::int64_t>(n), inverse, scale);
  return true;
}

}  // namespace

// One forward and one inverse definition per row: size, scheme, the routine of the unit, its
// table and its factor.
#define OSTREL_SSE3_PAIR(kind, N, Scheme, raw, perm, scale)                                    \
  bool ForwardSSE3Size##N##Scheme##Complex64Asm(                                               \
      std::span<Complex64> dst, std::span<const Complex64> src,                                \
      std::span<const Complex64> twiddle, std::span<Complex64> scratch) {                      \
    return kind({dst, src, twiddle, scratch}, N, raw, perm, false, scale);                     \
  }                                                                                            \
  bool InverseSSE3Size##N##Scheme##Complex64Asm(                                               \
      std::span<Complex64> dst, std::span<const Complex64> src,                                \
      std::span<const Complex64> twiddle, std::span<Complex64> scratch) {                      \
    return kind({dst, src, twiddle, scratch}, N, raw, perm, true, scale);                      \
  }

// The first argument selects the wrapper and has to match the signature of the routine: fixed for
// those without a length parameter, staged for those with one. Rows with nullptr have no table to
// hand over. The factor is passed in both directions, together with the flag that tells them
// apart. Powers of four use StagedRadix4 in the staged radix-4 rows, while sizes with a factor of
// two left over, such as 512 = 2·4^4 and 2048 = 2·4^5, use StagedRadix4Then2.
OSTREL_SSE3_PAIR(fixed, 8, Radix2, sse3::Size8Radix2, nullptr, eighth32)
OSTREL_SSE3_PAIR(fixed, 8, Radix8, sse3::Size8Radix8, nullptr, eighth32)
OSTREL_SSE3_PAIR(fixed, 16, Radix16, sse3::Size16Radix16, nullptr, sixteenth32)
OSTREL_SSE3_PAIR(fixed, 16, Radix2, sse3::Size16Radix2, nullptr, sixteenth32)
OSTREL_SSE3_PAIR(fixed, 16, Radix4, sse3::Size16Radix4, std::data(bitrevSSE2Size16Radix4), 1.0f / 16)
OSTREL_SSE3_PAIR(fixed, 32, Radix2, sse3::Size32Radix2, std::data(bitrevSSE2Size32Radix2), thirtySecond32)
OSTREL_SSE3_PAIR(fixed, 32, Radix4Then2, sse3::Size32Radix4Then2,
                 std::data(bitrevSSE2Size32Radix4Then2), thirtySecond32)
OSTREL_SSE3_PAIR(fixed, 64, Radix2, sse3::Size64Radix2, std::data(bitrevSSE2Size64Radix2), sixtyFourth32)
OSTREL_SSE3_PAIR(fixed, 64, Radix4, sse3::Size64Radix4, std::data(bitrevSSE2Size64Radix4), 1.0f / 64)
OSTREL_SSE3_PAIR(fixed, 128, Radix2, sse3::Size128Radix2, std::data(bitrevSSE2Size128Radix2),
                 oneTwentyEighth32)
OSTREL_SSE3_PAIR(fixed, 128, Radix4Then2, sse3::Size128Radix4Then2,
                 std::data(bitrevSSE2Size128Radix4Then2), 1.0f / 128)
OSTREL_SSE3_PAIR(staged, 256, Radix2, sse3::StagedRadix2, std::data(bitrev256_r2), twoFiftySixth32)
OSTREL_SSE3_PAIR(staged, 256, Radix4, sse3::StagedRadix4, std::data(bitrevSSE2Size256Radix4),
                 twoFiftySixth32)
OSTREL_SSE3_PAIR(staged, 512, Radix2, sse3::StagedRadix2, std::data(bitrevSSE2Size512Radix2),
                 fiveHundredTwelfth32)
OSTREL_SSE3_PAIR(staged, 512, Radix4Then2, sse3::StagedRadix4Then2,
                 std::data(bitrevSSE2Size512Radix4Then2), fiveHundredTwelfth32)
OSTREL_SSE3_PAIR(staged, 1024, Radix4, sse3::StagedRadix4, std::data(bitrevSSE2Size1024Radix4),
                 oneThousandTwentyFourth32)
OSTREL_SSE3_PAIR(staged, 2048, Radix4Then2, sse3::StagedRadix4Then2,
                 std::data(bitrevSSE2Size2048Radix4Then2), twoThousandFortyEighth32)
OSTREL_SSE3_PAIR(staged, 4096, Radix4, sse3::StagedRadix4, std::data(bitrev4096_r4),
                 oneFourThousandNinetySixth32)
OSTREL_SSE3_PAIR(staged, 8192, Radix4Then2, sse3::StagedRadix4Then2, std::data(bitrev8192_m24),
                 eightThousandOneHundredThirtySecond32)
OSTREL_SSE3_PAIR(staged, 16384, Radix4, sse3::StagedRadix4, std::data(bitrev16384_r4),
                 oneSixteenThousandThreeHundredEightyFourth32)

#undef OSTREL_SSE3_PAIR

namespace {

// Stands apart from the macro rows because its table comes from the caller and needs a length test
// of its own. As 32768 = 2·4^7, it runs the same routine as the 512, 2048 and 8192-point
// Radix4Then2 rows.
bool size32768(const Views& v, std::span<const std::int64_t> bitrev, bool inverse) {
  constexpr std::size_t n = 32768;
  // Both tests come before any pointer is taken, so a short or empty table yields false with dst
  // untouched. Only the table's length is tested, not its entries.
  if (!v.fit(n) || bitrev.size() < n) return false;
  sse3::StagedRadix4Then2(v.d(), v.s(), v.t(), v.x(), bitrev.data(), n, inverse,
                          oneThirtyTwoThousandSevenHundredSixtyEighth32);
  return true;
}

}  // namespace

bool ForwardSSE3Size32768Radix4Then2Complex64Asm(std::span<Complex64> dst,
                                                 std::span<const Complex64> src,
                                                 std::span<const Complex64> twiddle,
                                                 std::span<Complex64> scratch,
                                                 std::span<const std::int64_t> bitrev) {
  return size32768({dst, src, twiddle, scratch}, bitrev, false);
}

bool InverseSSE3Size32768Radix4Then2Complex64Asm(std::span<Complex64> dst,
                                                 std::span<const Complex64> src,
                                                 std::span<const Complex64> twiddle,
                                                 std::span<Complex64> scratch,
                                                 std::span<const std::int64_t> bitrev) {
  return size32768({dst, src, twiddle, scratch}, bitrev, true);
}

}  // namespace ostrel::fft::amd64
