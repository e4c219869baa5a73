#pragma once
// Portable forms of the vector-math kernels. They define the results: the SSE2 and AVX2 forms do
// the same per-element arithmetic and differ only in the summation order of Sum and DotProduct
// and in how MaxAbs treats NaN.
//
// Blocks are read only below their length and need no alignment. An output may be the very same
// array as an input (same first element); other overlaps are not supported. Every operation is
// one IEEE operation with its own rounding, products before the sums that use them; nothing is
// fused. Kernels whose blocks must have one length throw
// std::length_error("vecmath: slice length mismatch") before writing anything. All kernels are
// re-entrant; calls sharing an output, oscillator state or dither field must not overlap.

#include <span>

#include "ostrel-vecmath/internal/registry/op_registry.hpp"

namespace ostrel::vecmath::generic {

using registry::DitherField;

// dst[i] = a[i] + b[i]
void AddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b);
// dst[i] = dst[i] + src[i]
void AddBlockInPlace(std::span<double> dst, std::span<const double> src);
// dst[i] = a[i] * b[i]
void MulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b);
// dst[i] = dst[i] * src[i]
void MulBlockInPlace(std::span<double> dst, std::span<const double> src);
// dst[i] = src[i] * scale
void ScaleBlock(std::span<double> dst, std::span<const double> src, double scale);
// dst[i] = dst[i] * scale (one block: no length test)
void ScaleBlockInPlace(std::span<double> dst, double scale);
// dst[i] = (a[i] + b[i]) * scale
void AddMulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 double scale);
// dst[i] = a[i] * b[i] + c[i]
void MulAddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 std::span<const double> c);
// dst[i] = dst[i] + src[i] * scale
void AddScaledBlockInPlace(std::span<double> dst, std::span<const double> src, double scale);

// The largest |x[i]|, 0 for an empty block. A NaN first element gives NaN; a later NaN is
// skipped.
double MaxAbs(std::span<const double> x);
// x[0] + x[1] + ... in index order, starting from +0.
double Sum(std::span<const double> x);
// Sum of a[i] * b[i] over the shorter length, in index order; no length test.
double DotProduct(std::span<const double> a, std::span<const double> b);

// dst[i] = sqrt(re[i] * re[i] + im[i] * im[i]), with no scaling against overflow.
void Magnitude(std::span<double> dst, std::span<const double> re, std::span<const double> im);
// dst[i] = re[i] * re[i] + im[i] * im[i]
void Power(std::span<double> dst, std::span<const double> re, std::span<const double> im);

// Triangular dither from the caller's field: each value is the sum of two halved field words
// times scale (about +-2^31 * scale); pos advances by 4 per value and the new pos is returned.
// A pos outside 0..63 throws std::out_of_range before anything is touched (an empty block
// returns pos untested).
int GenerateTPDF(std::span<double> dst, double scale, DitherField& field, int pos);
// As GenerateTPDF, adding each value to dst[i].
int AddDitherTPDF(std::span<double> dst, double scale, DitherField& field, int pos);

// Advances a bank of decaying complex oscillators in place:
// re, im = (cosW*re - sinW*im) * decay, (sinW*re + cosW*im) * decay.
void RotateDecayComplexF32(std::span<float> re, std::span<float> im, std::span<const float> cosW,
                           std::span<const float> sinW, std::span<const float> decay);
// As RotateDecayComplexF32, then dst[i] = dst[i] + gain[i] * re[i].
void RotateDecayAccumulateF32(std::span<float> dst, std::span<float> re, std::span<float> im,
                              std::span<const float> cosW, std::span<const float> sinW,
                              std::span<const float> decay, std::span<const float> gain);

// Registers the entry "generic" (level 0, priority 0) with all eighteen kernels in
// registry::Global(). Runs once however often it is called. [load thread]
void Init() noexcept;

}  // namespace ostrel::vecmath::generic
