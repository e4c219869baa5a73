/*
 * Checks span lengths, then passes raw pointers and element counts to the avx2 kernels, which do
 * the arithmetic. Counts are in complex elements, although the pointers are to float or double. A
 * source or twiddle table that is too short throws ContractViolation, while empty data, or fewer
 * than 384 points for the 384-point routines, returns quietly with nothing done. Forward and
 * inverse, or plain and conjugate, share one kernel and differ in its last argument.
 */
#include "ostrel-fft/internal/asm/amd64/elementwise_avx2.hpp"

#include "ostrel-fft/internal/asm/amd64/avx2_elementwise_abi.hpp"

namespace ostrel::fft::amd64 {

namespace {

using fftypes::Complex128;
using fftypes::Complex64;

constexpr std::size_t kPoints384 = 384;
constexpr std::size_t kTwiddle384 = 255;

// Reads the element's address through data(), so the span must not be empty. Callers therefore
// test the length before they call it.
float* raw(std::span<Complex64> s) { return &s.data()->re; }
const float* raw(std::span<const Complex64> s) { return &s.data()->re; }
double* raw(std::span<Complex128> s) { return &s.data()->re; }
const double* raw(std::span<const Complex128> s) { return &s.data()->re; }

// A longer source is accepted and its tail ignored, since the kernels get dst.size() as the count:
// 8 destination and 10 source elements give 8 products.
template <class D, class S>
void requireSource(D dst, S src) {
  if (src.size() < dst.size()) {
    throw fftypes::ContractViolation("ostrelfft: complex multiply source shorter than destination");
  }
}

// The data length is tested first, so 383 points return false even with an empty table, while 384
// points with 254 twiddles throw.
template <class D, class T>
bool twiddle384Applies(D data, T twiddle) {
  if (data.size() < kPoints384) {
    return false;
  }
  if (twiddle.size() < kTwiddle384) {
    throw fftypes::ContractViolation("ostrelfft: 384-point twiddle table shorter than 255 entries");
  }
  return true;
}

}  // namespace

// The check precedes the kernel call, so a short source throws before dst is changed.
void ComplexMulArrayInPlaceComplex64AVX2Asm(std::span<Complex64> dst, std::span<const Complex64> src) {
  requireSource(dst, src);
  if (!dst.empty()) {
    avx2::complexMulInPlaceComplex64(raw(dst), raw(src), dst.size());
  }
}

void ComplexMulArrayInPlaceComplex128AVX2Asm(std::span<Complex128> dst, std::span<const Complex128> src) {
  requireSource(dst, src);
  if (!dst.empty()) {
    avx2::complexMulInPlaceComplex128(raw(dst), raw(src), dst.size());
  }
}

void ScaleComplex64AVX2Asm(std::span<Complex64> dst, float scale) {
  if (!dst.empty()) {
    avx2::scaleComplex64(raw(dst), dst.size(), scale);
  }
}

void ScaleComplex128AVX2Asm(std::span<Complex128> dst, double scale) {
  if (!dst.empty()) {
    avx2::scaleComplex128(raw(dst), dst.size(), scale);
  }
}

// The full data.size() is passed on, not 384; the caller gets no sign when shorter data is
// skipped.
void Radix3Butterflies384ForwardComplex64Asm(std::span<Complex64> data) {
  if (data.size() >= kPoints384) {
    avx2::radix3Butterflies384Complex64(raw(data), data.size(), false);
  }
}

void Radix3Butterflies384InverseComplex64Asm(std::span<Complex64> data) {
  if (data.size() >= kPoints384) {
    avx2::radix3Butterflies384Complex64(raw(data), data.size(), true);
  }
}

void Radix3Butterflies384ForwardComplex128Asm(std::span<Complex128> data) {
  if (data.size() >= kPoints384) {
    avx2::radix3Butterflies384Complex128(raw(data), data.size(), false);
  }
}

void Radix3Butterflies384InverseComplex128Asm(std::span<Complex128> data) {
  if (data.size() >= kPoints384) {
    avx2::radix3Butterflies384Complex128(raw(data), data.size(), true);
  }
}

// The kernel is not told the table's length, so the check in twiddle384Applies is what guards its
// reads.
void ApplyTwiddle384Complex64Asm(std::span<Complex64> data, std::span<const Complex64> twiddle) {
  if (twiddle384Applies(data, twiddle)) {
    avx2::applyTwiddle384Complex64(raw(data), data.size(), raw(twiddle), false);
  }
}

void ApplyConjTwiddle384Complex64Asm(std::span<Complex64> data, std::span<const Complex64> twiddle) {
  if (twiddle384Applies(data, twiddle)) {
    avx2::applyTwiddle384Complex64(raw(data), data.size(), raw(twiddle), true);
  }
}

void ApplyTwiddle384Complex128Asm(std::span<Complex128> data, std::span<const Complex128> twiddle) {
  if (twiddle384Applies(data, twiddle)) {
    avx2::applyTwiddle384Complex128(raw(data), data.size(), raw(twiddle), false);
  }
}

void ApplyConjTwiddle384Complex128Asm(std::span<Complex128> data, std::span<const Complex128> twiddle) {
  if (twiddle384Applies(data, twiddle)) {
    avx2::applyTwiddle384Complex128(raw(data), data.size(), raw(twiddle), true);
  }
}

}  // namespace ostrel::fft::amd64
