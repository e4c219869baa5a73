#pragma once
// The Chebyshev polynomials of the first kind T0 to T24 in the power basis, built once while the
// module loads.

#include <array>

namespace ostrel::dsp::effects {

inline constexpr int maxChebyshevPowerTerms = 25;

// Row n holds T_n: entry [n][j] is the coefficient of x^j. Every entry is an exact integer.
using ChebyshevTable =
    std::array<std::array<double, maxChebyshevPowerTerms>, maxChebyshevPowerTerms>;

// Builds the table from T_n = 2x T_(n-1) - T_(n-2). Runs once however often it is called.
// [main-thread & loading]
void InitChebyshevPowerBasis() noexcept;

// The table; all zero until InitChebyshevPowerBasis has run, constant afterwards.
// [any-thread, after load]
const ChebyshevTable& chebyshevPowerBasis() noexcept;

}  // namespace ostrel::dsp::effects
