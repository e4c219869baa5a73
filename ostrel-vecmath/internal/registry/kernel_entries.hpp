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
  static void ready() {
    if constexpr (Gate != nullptr) Gate();
  }

  static void AddBlock(std::span<double> dst, std::span<const double> a,
                       std::span<const double> b) {
    if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.addBlock(dst.data(), a.data(), b.data(), dst.size());
  }

  static void AddBlockInPlace(std::span<double> dst, std::span<const double> src) {
    if (src.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.addBlock(dst.data(), dst.data(), src.data(), dst.size());
  }

  static void MulBlock(std::span<double> dst, std::span<const double> a,
                       std::span<const double> b) {
    if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.mulBlock(dst.data(), a.data(), b.data(), dst.size());
  }

  static void MulBlockInPlace(std::span<double> dst, std::span<const double> src) {
    if (src.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.mulBlock(dst.data(), dst.data(), src.data(), dst.size());
  }

  static void ScaleBlock(std::span<double> dst, std::span<const double> src, double scale) {
    if (src.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.scaleBlock(dst.data(), src.data(), dst.size(), scale);
  }

  static void ScaleBlockInPlace(std::span<double> dst, double scale) {
    if (dst.empty()) return;
    ready();
    R.scaleBlock(dst.data(), dst.data(), dst.size(), scale);
  }

  static void AddMulBlock(std::span<double> dst, std::span<const double> a,
                          std::span<const double> b, double scale) {
    if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.addMulBlock(dst.data(), a.data(), b.data(), dst.size(), scale);
  }

  static void MulAddBlock(std::span<double> dst, std::span<const double> a,
                          std::span<const double> b, std::span<const double> c) {
    if (a.size() != dst.size() || b.size() != dst.size() || c.size() != dst.size()) {
      PanicLengthMismatch();
    }
    if (dst.empty()) return;
    ready();
    R.mulAddBlock(dst.data(), a.data(), b.data(), c.data(), dst.size());
  }

  static void AddScaledBlockInPlace(std::span<double> dst, std::span<const double> src,
                                    double scale) {
    if (src.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.addScaledBlock(dst.data(), src.data(), dst.size(), scale);
  }

  static double MaxAbs(std::span<const double> x) {
    if (x.empty()) return 0;
    ready();
    return R.maxAbs(x.data(), x.size());
  }

  static double Sum(std::span<const double> x) {
    if (x.empty()) return 0;
    ready();
    return R.sum(x.data(), x.size());
  }

  static double DotProduct(std::span<const double> a, std::span<const double> b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n == 0) return 0;
    ready();
    return R.dotProduct(a.data(), b.data(), n);
  }

  static void Magnitude(std::span<double> dst, std::span<const double> re,
                        std::span<const double> im) {
    if (re.size() != dst.size() || im.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.magnitude(dst.data(), re.data(), im.data(), dst.size());
  }

  static void Power(std::span<double> dst, std::span<const double> re,
                    std::span<const double> im) {
    if (re.size() != dst.size() || im.size() != dst.size()) PanicLengthMismatch();
    if (dst.empty()) return;
    ready();
    R.power(dst.data(), re.data(), im.data(), dst.size());
  }

  static int GenerateTPDF(std::span<double> dst, double scale, DitherField& field, int pos) {
    if (dst.empty()) return pos;
    CheckDitherPos(pos);
    ready();
    return R.generateTPDF(dst.data(), dst.size(), scale, field.data(), pos);
  }

  static int AddDitherTPDF(std::span<double> dst, double scale, DitherField& field, int pos) {
    if (dst.empty()) return pos;
    CheckDitherPos(pos);
    ready();
    return R.addDitherTPDF(dst.data(), dst.size(), scale, field.data(), pos);
  }

  static void RotateDecayComplexF32(std::span<float> re, std::span<float> im,
                                    std::span<const float> cosW, std::span<const float> sinW,
                                    std::span<const float> decay) {
    const std::size_t n = re.size();
    if (im.size() != n || cosW.size() != n || sinW.size() != n || decay.size() != n) {
      PanicLengthMismatch();
    }
    if (n == 0) return;
    ready();
    R.rotateDecayComplex(re.data(), im.data(), cosW.data(), sinW.data(), decay.data(), n);
  }

  static void RotateDecayAccumulateF32(std::span<float> dst, std::span<float> re,
                                       std::span<float> im, std::span<const float> cosW,
                                       std::span<const float> sinW,
                                       std::span<const float> decay,
                                       std::span<const float> gain) {
    const std::size_t n = dst.size();
    if (re.size() != n || im.size() != n || cosW.size() != n || sinW.size() != n ||
        decay.size() != n || gain.size() != n) {
      PanicLengthMismatch();
    }
    if (n == 0) return;
    ready();
    R.rotateDecayAccumulate(dst.data(), re.data(), im.data(), cosW.data(), sinW.data(),
                            decay.data(), gain.data(), n);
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
