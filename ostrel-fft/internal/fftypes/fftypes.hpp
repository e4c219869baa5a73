#pragma once
// The words every FFT kernel, codelet and registry entry is described in.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace ostrel::fft::fftypes {

// Single-precision complex value, real part first. A plain aggregate, never std::complex: its
// operator* recovers NaNs and infinities, which would change results fixed to the bit.
struct Complex64 {
  float re;
  float im;
};

// Double-precision complex value, real part first.
struct Complex128 {
  double re;
  double im;
};

static_assert(sizeof(Complex64) == 8 && sizeof(Complex128) == 16);

// Instruction-set level a kernel needs.
using SIMDLevel = std::uint8_t;
inline constexpr SIMDLevel SIMDNone = 0;
inline constexpr SIMDLevel SIMDSSE2 = 1;
inline constexpr SIMDLevel SIMDSSE3 = 2;
inline constexpr SIMDLevel SIMDAVX2 = 3;
inline constexpr SIMDLevel SIMDAVX512 = 4;
inline constexpr SIMDLevel SIMDNEON = 5;

// "generic", "sse2", "sse3", "avx2", "avx512", "neon"; "unknown" for any other level.
std::string_view String(SIMDLevel level);

using KernelType = std::intptr_t;
inline constexpr KernelType KernelTypeCore = 0;
inline constexpr KernelType KernelTypeDIT = 1;

// "core", "dit"; "unknown" for any other value, negative ones included.
std::string_view String(KernelType type);

using KernelStrategy = std::uint32_t;
inline constexpr KernelStrategy KernelAuto = 0;
inline constexpr KernelStrategy KernelDIT = 1;
inline constexpr KernelStrategy KernelStockham = 2;
inline constexpr KernelStrategy KernelSixStep = 3;
inline constexpr KernelStrategy KernelBluestein = 5;
inline constexpr KernelStrategy KernelRecursive = 6;
inline constexpr KernelStrategy KernelSplitRadix = 7;
inline constexpr KernelStrategy KernelFourStep = 8;
inline constexpr KernelStrategy KernelMixedRadix = 9;

// A codelet: dst, src, twiddle, scratch; true when the transform was written. No __restrict:
// dst may be src.
template <typename C>
using CodeletFunc = bool (*)(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                             std::span<C> scratch);

// A breach of the library's own contract (a caller handing a kernel what it promised never to).
// Thrown with the fixed message ("ostrelfft: ..."); the host binding contains it. Never thrown
// for bad arguments, which get a false or empty result.
class ContractViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace ostrel::fft::fftypes
