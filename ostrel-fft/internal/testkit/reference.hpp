#pragma once
// The long-double reference every FFT test compares against.
//
// Up to 1024 points the reference is the direct DFT, index (j*k) mod N into a sincosl table; above
// that a mixed-radix long-double FFT over the same table (checked against the direct DFT to 4096
// points). The table is built once per size and kept for the process. The forward transform is
// X[k] = sum x[j] exp(-2 pi i jk/N); the inverse uses exp(+...) and is not scaled (compare an
// inverse routine's output against Reference(..., true) / N: MatchesReference does that).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::testkit {

struct LComplex {
  long double re;
  long double im;
};

inline constexpr std::int64_t kDirectLimit = 1024;

// The direct DFT, any N (quadratic: use it for small N and to check the FFT).
std::vector<LComplex> ReferenceDFT(std::span<const LComplex> x, bool inverse);
// The long-double FFT, any N (recursion on the smallest prime factor).
std::vector<LComplex> ReferenceFFT(std::span<const LComplex> x, bool inverse);
// ReferenceDFT up to kDirectLimit points, ReferenceFFT above.
std::vector<LComplex> Reference(std::span<const LComplex> x, bool inverse);

template <class C>
std::vector<LComplex> Widen(std::span<const C> x) {
  std::vector<LComplex> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    out[i] = {static_cast<long double>(x[i].re), static_cast<long double>(x[i].im)};
  }
  return out;
}

// Unit roundoff of the element type: 2^-24 single, 2^-53 double.
template <class C>
constexpr double Epsilon() {
  static_assert(std::is_same_v<C, fftypes::Complex64> || std::is_same_v<C, fftypes::Complex128>,
                "unsupported complex type");
  return std::is_same_v<C, fftypes::Complex64> ? 0x1p-24 : 0x1p-53;
}

// The bound every FFT routine meets: relative L2 error at most 5 * log2(N) * eps (N = 1: a copy,
// exact).
template <class C>
double ErrorBound(std::int64_t n) {
  return 5.0 * std::log2(static_cast<double>(n)) * Epsilon<C>();
}

// sqrt(sum |got - want|^2) / sqrt(sum |want|^2); the absolute norm when want is all zero.
double RelativeL2Error(std::span<const LComplex> got, std::span<const LComplex> want);

// got is the forward (or, when inverse, the 1/N-scaled inverse) transform of input within
// ErrorBound<C>(N).
template <class C>
::testing::AssertionResult MatchesReference(std::span<const C> got, std::span<const C> input,
                                            bool inverse) {
  if (got.size() != input.size()) {
    return ::testing::AssertionFailure() << "length " << got.size() << ", want " << input.size();
  }
  std::vector<LComplex> want = Reference(Widen(input), inverse);
  if (inverse) {
    const auto n = static_cast<long double>(input.size());
    for (auto& w : want) {
      w.re /= n;
      w.im /= n;
    }
  }
  const double err = RelativeL2Error(Widen(got), want);
  const double bound = ErrorBound<C>(static_cast<std::int64_t>(input.size()));
  if (!(err <= bound)) {
    return ::testing::AssertionFailure() << (inverse ? "inverse" : "forward") << " N=" << input.size()
                                         << ": relative L2 error " << err << " > bound " << bound;
  }
  return ::testing::AssertionSuccess();
}

// n values, uniform in [-1, 1), the same for a seed on every run.
template <class C>
std::vector<C> RandomInput(std::int64_t n, std::uint64_t seed);

}  // namespace ostrel::fft::testkit
