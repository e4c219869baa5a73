/*
 * Checks the table three ways: low rows and chosen entries of the last row against known integers,
 * the leading coefficients and zero pattern of every row, and the values against the cosine
 * identity.
 */
#include "ostrel-dsp/dsp/effects/chebyshev.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ostrel::dsp::effects {
namespace {

TEST(ChebyshevPowerBasis, RowsAreTheChebyshevPolynomials) {
  InitChebyshevPowerBasis();
  InitChebyshevPowerBasis();
  const ChebyshevTable& t = chebyshevPowerBasis();
  // Callers ask for one entry more than the row's n + 1 coefficients, so the zero above the
  // leading term is checked too.
  auto row = [&](int n, int len) { return std::vector<double>(t[n].begin(), t[n].begin() + len); };
  EXPECT_EQ(row(0, 2), (std::vector<double>{1, 0}));
  EXPECT_EQ(row(1, 3), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(row(2, 4), (std::vector<double>{-1, 0, 2, 0}));
  EXPECT_EQ(row(3, 5), (std::vector<double>{0, -3, 0, 4, 0}));
  EXPECT_EQ(row(4, 6), (std::vector<double>{1, 0, -8, 0, 8, 0}));
  // The leading coefficient doubles with each row from T_1 on, giving 2^23 at n = 24.
  EXPECT_EQ(t[24][24], 8388608);
  EXPECT_EQ(t[24][0], 1);
  EXPECT_EQ(t[24][2], -288);

  for (int n = 0; n < maxChebyshevPowerTerms; ++n) {
    if (n >= 1) {
      EXPECT_EQ(t[n][n], std::ldexp(1.0, n - 1)) << n;
    }
    for (int j = 0; j < maxChebyshevPowerTerms; ++j) {
      if (j > n || (n - j) % 2 != 0) {
        EXPECT_EQ(t[n][j], 0) << n << "," << j;
      }
    }
    // T_n(cos a) = cos(n a); the coefficients grow to 2^23, so allow for their cancellation.
    for (double a : {0.1, 0.7, 1.3, 2.9}) {
      double sum = 0, p = 1;
      for (int j = 0; j <= n; ++j, p *= std::cos(a)) sum += t[n][j] * p;
      EXPECT_NEAR(sum, std::cos(n * a), 1e-6) << n << " at " << a;
    }
  }
}

}  // namespace
}  // namespace ostrel::dsp::effects
