#pragma once
// SSE2 forms of the vector-math kernels (128-bit vectors: two doubles or four floats per step,
// the rest one at a time). SSE2 is part of every x86-64 processor, so these run everywhere.
//
// Results are those of the portable forms bit for bit, except: Sum and DotProduct of two or more
// elements keep two partial sums (lane j adds elements j, j+2, ...; then p0 + p1, then the
// remaining element), and MaxAbs keeps per-lane maxima with the rule m = (m > e) ? m : e, which
// keeps a NaN element and drops a NaN running maximum. Length tests and failures are the
// portable forms', including the dither kernels' test of pos. There is no AddScaledBlockInPlace.

#include <span>

#include "ostrel-vecmath/internal/registry/op_registry.hpp"

namespace ostrel::vecmath::sse2 {

using registry::DitherField;

void AddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b);
void AddBlockInPlace(std::span<double> dst, std::span<const double> src);
void MulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b);
void MulBlockInPlace(std::span<double> dst, std::span<const double> src);
void ScaleBlock(std::span<double> dst, std::span<const double> src, double scale);
void ScaleBlockInPlace(std::span<double> dst, double scale);
void AddMulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 double scale);
void MulAddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 std::span<const double> c);
double MaxAbs(std::span<const double> x);
double Sum(std::span<const double> x);
double DotProduct(std::span<const double> a, std::span<const double> b);
void Magnitude(std::span<double> dst, std::span<const double> re, std::span<const double> im);
void Power(std::span<double> dst, std::span<const double> re, std::span<const double> im);
int GenerateTPDF(std::span<double> dst, double scale, DitherField& field, int pos);
int AddDitherTPDF(std::span<double> dst, double scale, DitherField& field, int pos);
void RotateDecayComplexF32(std::span<float> re, std::span<float> im, std::span<const float> cosW,
                           std::span<const float> sinW, std::span<const float> decay);
void RotateDecayAccumulateF32(std::span<float> dst, std::span<float> re, std::span<float> im,
                              std::span<const float> cosW, std::span<const float> sinW,
                              std::span<const float> decay, std::span<const float> gain);

// Registers the entry "sse2" (level 1, priority 10) with seventeen kernels, AddScaledBlockInPlace
// empty, in registry::Global(). Runs once however often it is called. [load thread]
void Init() noexcept;

}  // namespace ostrel::vecmath::sse2
