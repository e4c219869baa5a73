/*
 * Multiplies complex arrays element by element and scales them by a real factor, choosing the code
 * path on each call. The public functions forward to shared templates, which try a SIMD kernel
 * first and run a portable loop when that attempt returns false. A traits struct supplies the
 * kernels and the AVX2 minimum length for each element type. Each path taken adds one to a
 * per-thread counter.
 */
#include "ostrel-fft/internal/fft/elementwise.hpp"

#include <type_traits>

#include "ostrel-fft/internal/asm/amd64/elementwise_avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse2_scale.hpp"
#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/kernels/complex.hpp"

namespace ostrel::fft::fft {

namespace testing {
PathCounts& ThreadPathCounts() {
  // One set per thread, so concurrent calls neither race on the counts nor mix them.
  thread_local PathCounts counts;
  return counts;
}
}  // namespace testing

namespace {

using fftypes::Complex128;
using fftypes::Complex64;

// The kernels and the fewest elements of one 256-bit step, per element type.
template <class C>
struct Kernels;
template <>
struct Kernels<Complex64> {
  static constexpr std::size_t avx2Min = 4;
  static constexpr auto mulAVX2 = amd64::ComplexMulArrayInPlaceComplex64AVX2Asm;
  static constexpr auto scaleAVX2 = amd64::ScaleComplex64AVX2Asm;
  static constexpr auto scaleSSE2 = amd64::ScaleComplex64SSE2Asm;
};
template <>
struct Kernels<Complex128> {
  static constexpr std::size_t avx2Min = 2;
  static constexpr auto mulAVX2 = amd64::ComplexMulArrayInPlaceComplex128AVX2Asm;
  static constexpr auto scaleAVX2 = amd64::ScaleComplex128AVX2Asm;
  static constexpr auto scaleSSE2 = amd64::ScaleComplex128SSE2Asm;
};

template <class C>
bool complexMulSIMD(std::span<C> dst, std::span<const C> src) {
  const cpu::Features f = cpu::DetectFeatures();
  // The kernel fuses: AVX2 without FMA would die on an illegal instruction.
  if (dst.size() < Kernels<C>::avx2Min || !cpu::UsesAVX2(f)) {
    return false;
  }
  Kernels<C>::mulAVX2(dst, src);
  ++testing::ThreadPathCounts().avx2;
  return true;
}

template <class C>
void complexMul(std::span<C> dst, std::span<const C> src) {
  // Checked before any path is chosen, so no kernel is handed a short source and the destination
  // is still untouched when this throws.
  if (src.size() < dst.size()) {
    throw fftypes::ContractViolation("ostrelfft: complex multiply source shorter than destination");
  }
  if (complexMulSIMD(dst, src)) {
    return;
  }
  // An empty destination also ends up here and counts as one portable run, unlike an empty scale
  // on the SIMD path.
  ++testing::ThreadPathCounts().portable;
  for (std::size_t i = 0; i < dst.size(); ++i) {
    dst[i] = kernels::mul(dst[i], src[i]);
  }
}

template <class C>
bool scaleSIMD(std::span<C> dst, kernels::Real<C> scale) {
  const cpu::Features f = cpu::DetectFeatures();
  // Tested before the empty case: a forced generic scale of an empty array returns false, counts
  // one portable run and loops zero times.
  if (f.ForceGeneric) {
    return false;
  }
  if (dst.empty()) {
    return true;
  }
  // The scale kernels carry no FMA, but every AVX2 road takes the one predicate.
  if (cpu::UsesAVX2(f) && dst.size() >= Kernels<C>::avx2Min) {
    Kernels<C>::scaleAVX2(dst, scale);
    ++testing::ThreadPathCounts().avx2;
    return true;
  }
  // Takes the arrays too short for one AVX2 step as well as processors without AVX2 and FMA; this
  // path has no minimum length beyond being non-empty.
  if (f.HasSSE2) {
    Kernels<C>::scaleSSE2(dst, scale);
    ++testing::ThreadPathCounts().sse2;
    return true;
  }
  return false;
}

template <class C>
void scale(std::span<C> dst, kernels::Real<C> s) {
  // Leaves before the features are read or a path is counted. Infinities and NaNs in the array
  // also stay as they are.
  if (s == kernels::Real<C>(1)) {
    return;
  }
  if (scaleSIMD(dst, s)) {
    return;
  }
  ++testing::ThreadPathCounts().portable;
  for (auto& c : dst) {
    if constexpr (std::is_same_v<C, Complex64>) {
      c = kernels::scaleParts(c, s);
    } else {
      // A full complex product by (s, 0): an infinite part makes the other part NaN.
      c = kernels::MulComplex128(c, Complex128{s, 0.0});
    }
  }
}

}  // namespace

bool complexMulArrayInPlaceComplex64SIMD(std::span<Complex64> dst, std::span<const Complex64> src) {
  return complexMulSIMD(dst, src);
}
bool complexMulArrayInPlaceComplex128SIMD(std::span<Complex128> dst, std::span<const Complex128> src) {
  return complexMulSIMD(dst, src);
}
void ComplexMulArrayInPlaceComplex64(std::span<Complex64> dst, std::span<const Complex64> src) {
  complexMul(dst, src);
}
void ComplexMulArrayInPlaceComplex128(std::span<Complex128> dst, std::span<const Complex128> src) {
  complexMul(dst, src);
}
bool scaleComplex64SIMD(std::span<Complex64> dst, float scale) { return scaleSIMD(dst, scale); }
bool scaleComplex128SIMD(std::span<Complex128> dst, double scale) { return scaleSIMD(dst, scale); }
void ScaleComplex64InPlace(std::span<Complex64> dst, float s) { scale(dst, s); }
void ScaleComplex128InPlace(std::span<Complex128> dst, double s) { scale(dst, s); }

}  // namespace ostrel::fft::fft
