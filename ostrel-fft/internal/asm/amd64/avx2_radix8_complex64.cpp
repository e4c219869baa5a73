// 256-bit any-size radix-8 transforms, single precision. Built with -mavx2 -mfma only.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ostrel-fft/internal/asm/amd64/avx2_abi.hpp"

// Everything of the unit, helpers included, lies in its kernel namespace.
namespace ostrel::fft::amd64::avx2 {

#include "ostrel-fft/internal/asm/amd64/avx2_traits.inc"

void radix8Complex64(float* dst, const float* src, const float* tw, float* scratch,
                     const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                     float scale) {
  // A split block is eight values: the first pass takes n/8 in one.
  if (n >= 64)
    radix8Any<SplitF>(dst, src, tw, scratch, groups, n, limit, inverse, scale, 0.70710677f);
  else
    radix8Any<VecF>(dst, src, tw, scratch, groups, n, limit, inverse, scale, 0.70710677f);
}

}  // namespace ostrel::fft::amd64::avx2
