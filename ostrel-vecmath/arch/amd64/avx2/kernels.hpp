#pragma once
// AVX2 forms of the vector-math kernels (256-bit vectors: four doubles or eight floats per step,
// the rest one at a time). The vector code runs only when Supported(); on a processor without
// AVX2 a kernel that has elements to process throws std::runtime_error instead of executing an
// instruction the processor lacks. Nothing is fused, although the instruction set could.
//
// Results are those of the portable forms bit for bit, except: Sum and DotProduct of four or
// more elements keep four partial sums (lane j adds elements j, j+4, ...; then
// ((p0 + p1) + p2) + p3, then the remaining elements in order), and MaxAbs keeps per-lane maxima
// with the rule m = (m > e) ? m : e, which keeps a NaN element and drops a NaN running maximum.
// Length tests and failures are the portable forms', including the dither kernels' test of pos,
// and come before the processor test.

#include <span>

#include "ostrel-vecmath/internal/registry/op_registry.hpp"

namespace ostrel::vecmath::avx2 {

using registry::DitherField;

// True when the processor and the operating system support AVX2. [any thread]
bool Supported() noexcept;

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
void AddScaledBlockInPlace(std::span<double> dst, std::span<const double> src, double scale);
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

// Registers the entry "avx2" (level 3, priority 20) with all eighteen kernels in
// registry::Global(), whatever the processor supports. Runs once however often it is called.
// [load thread]
void Init() noexcept;

}  // namespace ostrel::vecmath::avx2
