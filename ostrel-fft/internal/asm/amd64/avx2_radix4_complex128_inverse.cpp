// 256-bit any-size radix-4 transforms, double precision: the inverse direction. Built with
// -mavx2 -mfma only.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ostrel-fft/internal/asm/amd64/avx2_abi.hpp"

// Everything of the unit, helpers included, lies in its kernel namespace.
namespace ostrel::fft::amd64::avx2 {

#include "ostrel-fft/internal/asm/amd64/avx2_traits.inc"

bool radix4InverseLimitComplex128(double* dst, const double* src, const double* tw,
                                  double* scratch, const std::int32_t* groups, std::int64_t n,
                                  std::int64_t limit, double scale) {
  return radix4OneWay<VecD, true>(dst, src, tw, scratch, groups, n, limit, scale);
}
OSTREL_RADIX4_ONE_WAY(radix4InverseComplex128, VecD, true)

}  // namespace ostrel::fft::amd64::avx2
