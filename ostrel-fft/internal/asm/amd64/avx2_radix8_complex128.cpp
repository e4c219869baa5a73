// 256-bit any-size radix-8 transforms, double precision. Built with -mavx2 -mfma only.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ostrel-fft/internal/asm/amd64/avx2_abi.hpp"

// Everything of the unit, helpers included, lies in its kernel namespace.
namespace ostrel::fft::amd64::avx2 {

#include "ostrel-fft/internal/asm/amd64/avx2_traits.inc"

void radix8Complex128(double* dst, const double* src, const double* tw, double* scratch,
                      const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                      double scale) {
  radix8Any<SplitD>(dst, src, tw, scratch, groups, n, limit, inverse, scale, 0.7071067811865476);
}

}  // namespace ostrel::fft::amd64::avx2
