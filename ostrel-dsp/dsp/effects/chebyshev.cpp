#include "ostrel-dsp/dsp/effects/chebyshev.hpp"

#include <mutex>

namespace ostrel::dsp::effects {

namespace {
// Zero-initialised storage: nothing runs at load until the initialiser fills it.
constinit ChebyshevTable basis{};
}  // namespace

void InitChebyshevPowerBasis() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    ChebyshevTable t{};
    t[0][0] = 1;
    t[1][1] = 1;
    for (int n = 2; n < maxChebyshevPowerTerms; ++n) {
      for (int j = 0; j < n; ++j) t[n][j + 1] = t[n - 1][j] + t[n - 1][j];
      for (int j = 0; j <= n - 2; ++j) t[n][j] = t[n][j] - t[n - 2][j];
    }
    basis = t;
  });
}

const ChebyshevTable& chebyshevPowerBasis() noexcept { return basis; }

}  // namespace ostrel::dsp::effects
