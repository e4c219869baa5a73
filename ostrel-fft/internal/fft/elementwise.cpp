#include "ostrel-fft/internal/fft/elementwise.hpp"

#include "ostrel-fft/internal/asm/amd64/elementwise_avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse2_scale.hpp"
#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/kernels/complex.hpp"

namespace ostrel::fft::fft {

namespace testing {
PathCounts& ThreadPathCounts() {
  thread_local PathCounts counts;
  return counts;
}
}  // namespace testing

namespace {

using fftypes::Complex128;
using fftypes::Complex64;

// Fewest elements of one 256-bit step.
constexpr std::size_t kAVX2Min64 = 4;
constexpr std::size_t kAVX2Min128 = 2;

template <class D, class S>
void requireSource(D dst, S src) {
  if (src.size() < dst.size()) {
    throw fftypes::ContractViolation("ostrelfft: complex multiply source shorter than destination");
  }
}

}  // namespace

bool complexMulArrayInPlaceComplex64SIMD(std::span<Complex64> dst, std::span<const Complex64> src) {
  const cpu::Features f = cpu::DetectFeatures();
  if (dst.size() < kAVX2Min64 || !cpu::UsesAVX2(f)) {
    return false;
  }
  amd64::ComplexMulArrayInPlaceComplex64AVX2Asm(dst, src);
  ++testing::ThreadPathCounts().avx2;
  return true;
}

bool complexMulArrayInPlaceComplex128SIMD(std::span<Complex128> dst, std::span<const Complex128> src) {
  const cpu::Features f = cpu::DetectFeatures();
  if (dst.size() < kAVX2Min128 || !cpu::UsesAVX2(f)) {
    return false;
  }
  amd64::ComplexMulArrayInPlaceComplex128AVX2Asm(dst, src);
  ++testing::ThreadPathCounts().avx2;
  return true;
}

void ComplexMulArrayInPlaceComplex64(std::span<Complex64> dst, std::span<const Complex64> src) {
  requireSource(dst, src);
  if (complexMulArrayInPlaceComplex64SIMD(dst, src)) {
    return;
  }
  ++testing::ThreadPathCounts().portable;
  for (std::size_t i = 0; i < dst.size(); ++i) {
    dst[i] = kernels::MulComplex64(dst[i], src[i]);
  }
}

void ComplexMulArrayInPlaceComplex128(std::span<Complex128> dst, std::span<const Complex128> src) {
  requireSource(dst, src);
  if (complexMulArrayInPlaceComplex128SIMD(dst, src)) {
    return;
  }
  ++testing::ThreadPathCounts().portable;
  for (std::size_t i = 0; i < dst.size(); ++i) {
    dst[i] = kernels::MulComplex128(dst[i], src[i]);
  }
}

bool scaleComplex64SIMD(std::span<Complex64> dst, float scale) {
  const cpu::Features f = cpu::DetectFeatures();
  if (f.ForceGeneric) {
    return false;
  }
  if (dst.empty()) {
    return true;
  }
  // The scale kernels carry no FMA, but every AVX2 road takes the one predicate.
  if (cpu::UsesAVX2(f) && dst.size() >= kAVX2Min64) {
    amd64::ScaleComplex64AVX2Asm(dst, scale);
    ++testing::ThreadPathCounts().avx2;
    return true;
  }
  if (f.HasSSE2) {
    amd64::ScaleComplex64SSE2Asm(dst, scale);
    ++testing::ThreadPathCounts().sse2;
    return true;
  }
  return false;
}

bool scaleComplex128SIMD(std::span<Complex128> dst, double scale) {
  const cpu::Features f = cpu::DetectFeatures();
  if (f.ForceGeneric) {
    return false;
  }
  if (dst.empty()) {
    return true;
  }
  if (cpu::UsesAVX2(f) && dst.size() >= kAVX2Min128) {
    amd64::ScaleComplex128AVX2Asm(dst, scale);
    ++testing::ThreadPathCounts().avx2;
    return true;
  }
  if (f.HasSSE2) {
    amd64::ScaleComplex128SSE2Asm(dst, scale);
    ++testing::ThreadPathCounts().sse2;
    return true;
  }
  return false;
}

void ScaleComplex64InPlace(std::span<Complex64> dst, float scale) {
  if (scale == 1.0f) {
    return;
  }
  if (scaleComplex64SIMD(dst, scale)) {
    return;
  }
  ++testing::ThreadPathCounts().portable;
  for (auto& c : dst) {
    c.re = c.re * scale;
    c.im = c.im * scale;
  }
}

void ScaleComplex128InPlace(std::span<Complex128> dst, double scale) {
  if (scale == 1.0) {
    return;
  }
  if (scaleComplex128SIMD(dst, scale)) {
    return;
  }
  ++testing::ThreadPathCounts().portable;
  for (auto& c : dst) {
    c = kernels::MulComplex128(c, Complex128{scale, 0.0});
  }
}

}  // namespace ostrel::fft::fft
