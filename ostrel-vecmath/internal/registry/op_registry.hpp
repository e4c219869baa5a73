#pragma once
// The vector-math library's kernel registry: one entry per instruction-set level, filled once
// while the module loads. Nothing looks entries up or sorts them; Priority and sorted are only
// recorded, so no caller may rely on an order or a choice.

#include <array>
#include <cstdint>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <vector>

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

// One level's kernels. A kernel the level does not provide is null.
struct OpEntry {
  std::string_view Name;
  registry::SIMDLevel SIMDLevel = 0;
  int Priority = 0;  // higher for wider instruction sets
  AddBlockFn AddBlock = nullptr;
  AddBlockInPlaceFn AddBlockInPlace = nullptr;
  MulBlockFn MulBlock = nullptr;
  MulBlockInPlaceFn MulBlockInPlace = nullptr;
  ScaleBlockFn ScaleBlock = nullptr;
  ScaleBlockInPlaceFn ScaleBlockInPlace = nullptr;
  AddMulBlockFn AddMulBlock = nullptr;
  MulAddBlockFn MulAddBlock = nullptr;
  AddScaledBlockInPlaceFn AddScaledBlockInPlace = nullptr;
  ReduceFn MaxAbs = nullptr;
  ReduceFn Sum = nullptr;
  DotProductFn DotProduct = nullptr;
  MagnitudeFn Magnitude = nullptr;
  MagnitudeFn Power = nullptr;
  DitherFn GenerateTPDF = nullptr;
  DitherFn AddDitherTPDF = nullptr;
  RotateDecayComplexF32Fn RotateDecayComplexF32 = nullptr;
  RotateDecayAccumulateF32Fn RotateDecayAccumulateF32 = nullptr;
};

class OpRegistry {
 public:
  // Appends a copy of entry and clears sorted. Registering the same level twice gives two
  // entries. [load thread]
  void Register(const OpEntry& entry);

  // A copy of the entries in registration order. [any thread]
  std::vector<OpEntry> Entries() const;
  bool Sorted() const;

 private:
  mutable std::shared_mutex mu;
  std::vector<OpEntry> entries;
  bool sorted = false;
};

// The library's one registry; statically allocated, so it exists before any initialisation.
OpRegistry* Global() noexcept;

}  // namespace ostrel::vecmath::registry
