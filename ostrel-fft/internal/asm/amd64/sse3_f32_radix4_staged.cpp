// SSE3 single-precision radix-4 members on the staged road: 16 points, and the radix-4 and
// radix-4-then-2 members of 256 to 32768 points, in the arithmetic of sse3_f32_size8_to_32768.cpp.
// The 16-point member calls the road out of line as the looping sizes do; in a unit apart from
// them, the compiler would inline the road's stages into their one remaining caller.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ostrel-fft/internal/asm/amd64/sse3_abi.hpp"

namespace ostrel::fft::amd64::sse3 {

#include "ostrel-fft/internal/asm/amd64/sse3_lanes.inc"

namespace {

// The staged radix-4 members: up to 4096 points with the size a constant (radix4Fixed).
void stagedRadix4(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t* perm, Index n, bool inverse, float scale) {
  switch (n) {
    case 256:
      radix4Fixed<256>(dst, src, tw, scratch, perm, false, inverse, scale);
      return;
    case 512:
      radix4Fixed<512>(dst, src, tw, scratch, perm, false, inverse, scale);
      return;
    case 1024:
      radix4Fixed<1024>(dst, src, tw, scratch, perm, false, inverse, scale);
      return;
    case 2048:
      radix4Fixed<2048>(dst, src, tw, scratch, perm, false, inverse, scale);
      return;
    case 4096:
      radix4Fixed<4096>(dst, src, tw, scratch, perm, false, inverse, scale);
      return;
    default:
      radix4Member(dst, src, tw, scratch, perm, n, false, inverse, scale);
  }
}

}  // namespace

void Size16Radix4(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale) {
  radix4Member(dst, src, tw, scratch, perm, 16, false, inverse, scale);
}

void StagedRadix4(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t* perm, std::int64_t n, bool inverse, float scale) {
  stagedRadix4(dst, src, tw, scratch, perm, n, inverse, scale);
}

void StagedRadix4Then2(float* dst, const float* src, const float* tw, float* scratch,
                       const std::int64_t* perm, std::int64_t n, bool inverse, float scale) {
  stagedRadix4(dst, src, tw, scratch, perm, n, inverse, scale);
}

}  // namespace ostrel::fft::amd64::sse3
