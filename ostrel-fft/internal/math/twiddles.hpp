#pragma once
// The plain twiddle table of n points: w_k = exp(-2*pi*i*k/n), k = 0 .. n-1, computed in double
// precision and rounded to the element type. Entry 0 is (1, -0): the angle is -0.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::math {

namespace detail {
std::vector<fftypes::Complex64> computeTwiddleFactorsComplex64(std::int64_t n);
std::vector<fftypes::Complex128> computeTwiddleFactorsComplex128(std::int64_t n);
}  // namespace detail

// n-entry twiddle table, empty when n < 1 or the table cannot be allocated. Only the two complex types exist; any other element
// type is refused when the program is compiled.
template <class C>
std::vector<C> ComputeTwiddleFactors(std::int64_t n) {
  static_assert(std::is_same_v<C, fftypes::Complex64> || std::is_same_v<C, fftypes::Complex128>,
                "unsupported complex type");
  if constexpr (std::is_same_v<C, fftypes::Complex64>) {
    return detail::computeTwiddleFactorsComplex64(n);
  } else {
    return detail::computeTwiddleFactorsComplex128(n);
  }
}

}  // namespace ostrel::fft::math
