#include "ostrel-fft/internal/math/twiddles.hpp"

#include <cmath>
#include <new>

namespace ostrel::fft::math::detail {

namespace {

template <class C>
std::vector<C> computeTwiddleFactors(std::int64_t n) {
  if (n < 1) {
    return {};
  }
  constexpr double kMinusTwoPi = -6.283185307179586;
  // A size that cannot be had is refused like any other bad size: empty, not an exception.
  std::vector<C> out;
  if (static_cast<std::uint64_t>(n) > out.max_size()) {
    return {};
  }
  try {
    out.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return {};
  }
  const auto dn = static_cast<double>(n);
  for (std::int64_t k = 0; k < n; ++k) {
    // The product first, then the division: k = 0 gives the angle -0, so entry 0 is (1, -0).
    const double angle = (static_cast<double>(k) * kMinusTwoPi) / dn;
    double s = 0;
    double c = 0;
    ::sincos(angle, &s, &c);
    out[static_cast<std::size_t>(k)] = C{static_cast<decltype(C::re)>(c),
                                         static_cast<decltype(C::im)>(s)};
  }
  return out;
}

}  // namespace

std::vector<fftypes::Complex64> computeTwiddleFactorsComplex64(std::int64_t n) {
  return computeTwiddleFactors<fftypes::Complex64>(n);
}

std::vector<fftypes::Complex128> computeTwiddleFactorsComplex128(std::int64_t n) {
  return computeTwiddleFactors<fftypes::Complex128>(n);
}

}  // namespace ostrel::fft::math::detail
