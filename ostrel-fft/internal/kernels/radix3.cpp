/*
 * Gives the radix-3 constants their storage and wraps the header's inline butterflies in ordinary
 * functions, one per direction and precision.
 */
#include "ostrel-fft/internal/kernels/radix3.hpp"

namespace ostrel::fft::kernels {

constinit const Complex64 radix3Half64{-0.5F, 0.0F};
constinit const Complex128 radix3Half128{-0.5, 0.0};
// While a coefficient is still zero, c·t2 vanishes and y1 and y2 both equal base: inputs 1, 2, 3
// give 6, -1.5, -1.5. A transform run before the coefficients are stored is therefore wrong
// without any error.
constinit Complex64 radix3CoefFwd64{};
constinit Complex64 radix3CoefInv64{};
constinit Complex128 radix3CoefFwd128{};
constinit Complex128 radix3CoefInv128{};

std::array<Complex64, 3> Butterfly3ForwardComplex64(Complex64 a0, Complex64 a1,
                                                    Complex64 a2) noexcept {
  return butterfly3ForwardComplex64(a0, a1, a2);
}
std::array<Complex64, 3> Butterfly3InverseComplex64(Complex64 a0, Complex64 a1,
                                                    Complex64 a2) noexcept {
  return butterfly3InverseComplex64(a0, a1, a2);
}
std::array<Complex128, 3> Butterfly3ForwardComplex128(Complex128 a0, Complex128 a1,
                                                      Complex128 a2) noexcept {
  return butterfly3ForwardComplex128(a0, a1, a2);
}
std::array<Complex128, 3> Butterfly3InverseComplex128(Complex128 a0, Complex128 a1,
                                                      Complex128 a2) noexcept {
  return butterfly3InverseComplex128(a0, a1, a2);
}

}  // namespace ostrel::fft::kernels
