#pragma once
// The entries of every kernel form: baseline code that makes the length tests, returns at once
// for an empty block, tests pos for the dither kernels, runs the form's gate (the processor
// test of a wider instruction set) and then hands the block to the form's vector routines.

#include <span>
#include <string_view>

#include "ostrel-vecmath/internal/registry/kernel_checks.hpp"
#include "ostrel-vecmath/internal/registry/op_registry.hpp"
#include "ostrel-vecmath/internal/registry/vector_routines.hpp"

namespace ostrel::vecmath::registry {

// R: the form's routines; Gate: nullptr, or a test that throws when they must not run here.
template <const VectorRoutines& R, void (*Gate)() = nullptr>
struct KernelEntries {
  // The common start of an entry: every block must have length n (else the length failure,
  // before anything is written); true when there are elements to hand over and the gate lets
  // them run.
  template <class... Blocks>
  static bool enter(std::size_t n, const Blocks&... blocks) {
    if (((blocks.size() != n) || ...)) PanicLengthMismatch();
    if (n == 0) return false;
    if constexpr (Gate != nullptr) Gate();
    return true;
  }

  using Out = std::span<double>;
  using In = std::span<const double>;
  using OutF = std::span<float>;
  using InF = std::span<const float>;

  static void AddBlock(Out dst, In a, In b) {
    if (enter(dst.size(), a, b)) R.addBlock(dst.data(), a.data(), b.data(), dst.size());
  }
  static void AddBlockInPlace(Out dst, In src) {
    if (enter(dst.size(), src)) R.addBlock(dst.data(), dst.data(), src.data(), dst.size());
  }
  static void MulBlock(Out dst, In a, In b) {
    if (enter(dst.size(), a, b)) R.mulBlock(dst.data(), a.data(), b.data(), dst.size());
  }
  static void MulBlockInPlace(Out dst, In src) {
    if (enter(dst.size(), src)) R.mulBlock(dst.data(), dst.data(), src.data(), dst.size());
  }
  static void ScaleBlock(Out dst, In src, double scale) {
    if (enter(dst.size(), src)) R.scaleBlock(dst.data(), src.data(), dst.size(), scale);
  }
  static void ScaleBlockInPlace(Out dst, double scale) {
    if (enter(dst.size())) R.scaleBlock(dst.data(), dst.data(), dst.size(), scale);
  }
  static void AddMulBlock(Out dst, In a, In b, double scale) {
    if (enter(dst.size(), a, b)) {
      R.addMulBlock(dst.data(), a.data(), b.data(), dst.size(), scale);
    }
  }
  static void MulAddBlock(Out dst, In a, In b, In c) {
    if (enter(dst.size(), a, b, c)) {
      R.mulAddBlock(dst.data(), a.data(), b.data(), c.data(), dst.size());
    }
  }
  static void AddScaledBlockInPlace(Out dst, In src, double scale) {
    if (enter(dst.size(), src)) R.addScaledBlock(dst.data(), src.data(), dst.size(), scale);
  }

  static double MaxAbs(In x) { return enter(x.size()) ? R.maxAbs(x.data(), x.size()) : 0; }
  static double Sum(In x) { return enter(x.size()) ? R.sum(x.data(), x.size()) : 0; }
  static double DotProduct(In a, In b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    return enter(n) ? R.dotProduct(a.data(), b.data(), n) : 0;
  }

  static void Magnitude(Out dst, In re, In im) {
    if (enter(dst.size(), re, im)) R.magnitude(dst.data(), re.data(), im.data(), dst.size());
  }
  static void Power(Out dst, In re, In im) {
    if (enter(dst.size(), re, im)) R.power(dst.data(), re.data(), im.data(), dst.size());
  }

  static int GenerateTPDF(Out dst, double scale, DitherField& field, int pos) {
    if (!dst.empty()) CheckDitherPos(pos);
    if (!enter(dst.size())) return pos;
    return R.generateTPDF(dst.data(), dst.size(), scale, field.data(), pos);
  }
  static int AddDitherTPDF(Out dst, double scale, DitherField& field, int pos) {
    if (!dst.empty()) CheckDitherPos(pos);
    if (!enter(dst.size())) return pos;
    return R.addDitherTPDF(dst.data(), dst.size(), scale, field.data(), pos);
  }

  static void RotateDecayComplexF32(OutF re, OutF im, InF cosW, InF sinW, InF decay) {
    if (enter(re.size(), im, cosW, sinW, decay)) {
      R.rotateDecayComplex(re.data(), im.data(), cosW.data(), sinW.data(), decay.data(),
                           re.size());
    }
  }
  static void RotateDecayAccumulateF32(OutF dst, OutF re, OutF im, InF cosW, InF sinW,
                                       InF decay, InF gain) {
    if (enter(dst.size(), re, im, cosW, sinW, decay, gain)) {
      R.rotateDecayAccumulate(dst.data(), re.data(), im.data(), cosW.data(), sinW.data(),
                              decay.data(), gain.data(), dst.size());
    }
  }

  // The registry entry of the form; withAddScaled false leaves AddScaledBlockInPlace empty.
  static constexpr OpEntry Entry(std::string_view name, SIMDLevel level, int priority,
                                 bool withAddScaled) {
    return {.Name = name,
            .SIMDLevel = level,
            .Priority = priority,
            .AddBlock = AddBlock,
            .AddBlockInPlace = AddBlockInPlace,
            .MulBlock = MulBlock,
            .MulBlockInPlace = MulBlockInPlace,
            .ScaleBlock = ScaleBlock,
            .ScaleBlockInPlace = ScaleBlockInPlace,
            .AddMulBlock = AddMulBlock,
            .MulAddBlock = MulAddBlock,
            .AddScaledBlockInPlace = withAddScaled ? AddScaledBlockInPlace : nullptr,
            .MaxAbs = MaxAbs,
            .Sum = Sum,
            .DotProduct = DotProduct,
            .Magnitude = Magnitude,
            .Power = Power,
            .GenerateTPDF = GenerateTPDF,
            .AddDitherTPDF = AddDitherTPDF,
            .RotateDecayComplexF32 = RotateDecayComplexF32,
            .RotateDecayAccumulateF32 = RotateDecayAccumulateF32};
  }
};

}  // namespace ostrel::vecmath::registry
