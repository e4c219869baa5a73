// 256-bit any-size radix-4 transforms, double precision: the forward direction, and the entry
// for both that hands the inverse to its own unit. Built with -mavx2 -mfma only.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ostrel-fft/internal/asm/amd64/avx2_abi.hpp"

// Everything of the unit, helpers included, lies in its kernel namespace.
namespace ostrel::fft::amd64::avx2 {

#include "ostrel-fft/internal/asm/amd64/avx2_traits.inc"

bool radix4Complex128(double* dst, const double* src, const double* tw, double* scratch,
                      const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                      double scale) {
  if (inverse) return radix4InverseLimitComplex128(dst, src, tw, scratch, groups, n, limit, scale);
  return radix4OneWay<VecD, false>(dst, src, tw, scratch, groups, n, limit, scale);
}
OSTREL_RADIX4_ONE_WAY(radix4ForwardComplex128, VecD, false)

}  // namespace ostrel::fft::amd64::avx2
