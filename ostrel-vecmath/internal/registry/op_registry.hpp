#pragma once
// The vector-math library's kernel registry: one entry per instruction-set level, filled once
// while the module loads (see support::OpRegistry).
//
// What every form of a kernel does: blocks are read only below their length and need no
// alignment; an output may be the very same array as an input (same first element), other
// overlaps are not supported. Every operation is one IEEE operation with its own rounding,
// products before the sums that use them; nothing is fused. Kernels whose blocks must have one
// length throw std::length_error("vecmath: slice length mismatch") before writing anything; the
// dither kernels throw std::out_of_range for a pos outside 0..63 before touching anything (an
// empty block returns pos untested). All kernels are re-entrant; calls sharing an output,
// oscillator state or dither field must not overlap.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "support/op_registry.hpp"

namespace ostrel::vecmath::registry {

// Instruction-set level of a kernel form (also used by the DSP library's biquad registry).
using SIMDLevel = int;
inline constexpr SIMDLevel SIMDGeneric = 0;
inline constexpr SIMDLevel SIMDSSE2 = 1;
inline constexpr SIMDLevel SIMDAVX2 = 3;

// The caller's dither state: 64 words that the dither kernels advance as a lagged sum.
using DitherField = std::array<std::uint32_t, 64>;

using AddBlockFn = void (*)(std::span<double> dst, std::span<const double> a,
                            std::span<const double> b);
using AddBlockInPlaceFn = void (*)(std::span<double> dst, std::span<const double> src);
using MulBlockFn = AddBlockFn;
using MulBlockInPlaceFn = AddBlockInPlaceFn;
using ScaleBlockFn = void (*)(std::span<double> dst, std::span<const double> src, double scale);
using ScaleBlockInPlaceFn = void (*)(std::span<double> dst, double scale);
using AddMulBlockFn = void (*)(std::span<double> dst, std::span<const double> a,
                               std::span<const double> b, double scale);
using MulAddBlockFn = void (*)(std::span<double> dst, std::span<const double> a,
                               std::span<const double> b, std::span<const double> c);
using AddScaledBlockInPlaceFn = ScaleBlockFn;
using ReduceFn = double (*)(std::span<const double> x);
using DotProductFn = double (*)(std::span<const double> a, std::span<const double> b);
using MagnitudeFn = AddBlockFn;
using DitherFn = int (*)(std::span<double> dst, double scale, DitherField& field, int pos);
using RotateDecayComplexF32Fn = void (*)(std::span<float> re, std::span<float> im,
                                         std::span<const float> cosW,
                                         std::span<const float> sinW,
                                         std::span<const float> decay);
using RotateDecayAccumulateF32Fn = void (*)(std::span<float> dst, std::span<float> re,
                                            std::span<float> im, std::span<const float> cosW,
                                            std::span<const float> sinW,
                                            std::span<const float> decay,
                                            std::span<const float> gain);

// One level's kernels, in the order below. A kernel the level does not provide is null.
struct OpEntry {
  std::string_view Name;
  registry::SIMDLevel SIMDLevel = 0;
  int Priority = 0;  // higher for wider instruction sets
  AddBlockFn AddBlock = nullptr;                   // dst[i] = a[i] + b[i]
  AddBlockInPlaceFn AddBlockInPlace = nullptr;     // dst[i] = dst[i] + src[i]
  MulBlockFn MulBlock = nullptr;                   // dst[i] = a[i] * b[i]
  MulBlockInPlaceFn MulBlockInPlace = nullptr;     // dst[i] = dst[i] * src[i]
  ScaleBlockFn ScaleBlock = nullptr;               // dst[i] = src[i] * scale
  ScaleBlockInPlaceFn ScaleBlockInPlace = nullptr;  // dst[i] = dst[i] * scale; no length test
  AddMulBlockFn AddMulBlock = nullptr;             // dst[i] = (a[i] + b[i]) * scale
  MulAddBlockFn MulAddBlock = nullptr;             // dst[i] = a[i] * b[i] + c[i]
  AddScaledBlockInPlaceFn AddScaledBlockInPlace = nullptr;  // dst[i] = dst[i] + src[i] * scale
  // The largest |x[i]|, 0 for an empty block. The portable form keeps the first element's NaN
  // and skips a later one; the vector forms keep a NaN element and drop a NaN running maximum.
  ReduceFn MaxAbs = nullptr;
  // x[0] + x[1] + ... from +0; the vector forms keep one partial sum per lane (see the forms).
  ReduceFn Sum = nullptr;
  // Sum of a[i] * b[i] over the shorter length, summed as Sum; no length test.
  DotProductFn DotProduct = nullptr;
  // dst[i] = sqrt(re[i] * re[i] + im[i] * im[i]), with no scaling against overflow.
  MagnitudeFn Magnitude = nullptr;
  MagnitudeFn Power = nullptr;  // dst[i] = re[i] * re[i] + im[i] * im[i]
  // Triangular dither from the caller's field: each value is the sum of two halved field words
  // times scale (about +-2^31 * scale); pos advances by 4 per value and the new pos is returned.
  DitherFn GenerateTPDF = nullptr;
  DitherFn AddDitherTPDF = nullptr;  // as GenerateTPDF, adding each value to dst[i]
  // re, im = (cosW*re - sinW*im) * decay, (sinW*re + cosW*im) * decay, in place.
  RotateDecayComplexF32Fn RotateDecayComplexF32 = nullptr;
  // As RotateDecayComplexF32, then dst[i] = dst[i] + gain[i] * re[i].
  RotateDecayAccumulateF32Fn RotateDecayAccumulateF32 = nullptr;
};

using OpRegistry = support::OpRegistry<OpEntry>;

// The library's one registry; statically allocated, so it exists before any initialisation.
OpRegistry* Global() noexcept;

}  // namespace ostrel::vecmath::registry

extern template class support::OpRegistry<ostrel::vecmath::registry::OpEntry>;
