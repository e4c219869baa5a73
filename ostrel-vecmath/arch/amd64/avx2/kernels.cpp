// The entries of the AVX2 kernels: baseline code that tests lengths, pos and the processor before
// it hands a block to the AVX2-built routines of vector_avx2.cpp.

#include "ostrel-vecmath/arch/amd64/avx2/kernels.hpp"

#include <cstddef>
#include <mutex>
#include <stdexcept>

#include "ostrel-vecmath/arch/amd64/avx2/vector_avx2.hpp"
#include "ostrel-vecmath/internal/registry/kernel_checks.hpp"

namespace ostrel::vecmath::avx2 {

namespace {

using registry::PanicLengthMismatch;
using std::size_t;

[[noreturn]] void panicNoAVX2() {
  throw std::runtime_error("vecmath: avx2 kernels need a processor with AVX2");
}

// The last test before a block reaches AVX2 code.
void requireAVX2() {
  if (!Supported()) panicNoAVX2();
}

}  // namespace

bool Supported() noexcept {
  // __builtin_cpu_supports also checks that the operating system saves the 256-bit registers.
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
}

void AddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::addBlock(dst.data(), a.data(), b.data(), dst.size());
}

void AddBlockInPlace(std::span<double> dst, std::span<const double> src) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::addBlock(dst.data(), dst.data(), src.data(), dst.size());
}

void MulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::mulBlock(dst.data(), a.data(), b.data(), dst.size());
}

void MulBlockInPlace(std::span<double> dst, std::span<const double> src) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::mulBlock(dst.data(), dst.data(), src.data(), dst.size());
}

void ScaleBlock(std::span<double> dst, std::span<const double> src, double scale) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::scaleBlock(dst.data(), src.data(), dst.size(), scale);
}

void ScaleBlockInPlace(std::span<double> dst, double scale) {
  if (dst.empty()) return;
  requireAVX2();
  detail::scaleBlock(dst.data(), dst.data(), dst.size(), scale);
}

void AddMulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 double scale) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::addMulBlock(dst.data(), a.data(), b.data(), dst.size(), scale);
}

void MulAddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 std::span<const double> c) {
  if (a.size() != dst.size() || b.size() != dst.size() || c.size() != dst.size()) {
    PanicLengthMismatch();
  }
  if (dst.empty()) return;
  requireAVX2();
  detail::mulAddBlock(dst.data(), a.data(), b.data(), c.data(), dst.size());
}

void AddScaledBlockInPlace(std::span<double> dst, std::span<const double> src, double scale) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::addScaledBlock(dst.data(), src.data(), dst.size(), scale);
}

double MaxAbs(std::span<const double> x) {
  if (x.empty()) return 0;
  requireAVX2();
  return detail::maxAbs(x.data(), x.size());
}

double Sum(std::span<const double> x) {
  if (x.empty()) return 0;
  requireAVX2();
  return detail::sum(x.data(), x.size());
}

double DotProduct(std::span<const double> a, std::span<const double> b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  if (n == 0) return 0;
  requireAVX2();
  return detail::dotProduct(a.data(), b.data(), n);
}

void Magnitude(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  if (re.size() != dst.size() || im.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::magnitude(dst.data(), re.data(), im.data(), dst.size());
}

void Power(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  if (re.size() != dst.size() || im.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  requireAVX2();
  detail::power(dst.data(), re.data(), im.data(), dst.size());
}

int GenerateTPDF(std::span<double> dst, double scale, DitherField& field, int pos) {
  if (dst.empty()) return pos;
  registry::CheckDitherPos(pos);
  requireAVX2();
  return detail::generateTPDF(dst.data(), dst.size(), scale, field.data(), pos);
}

int AddDitherTPDF(std::span<double> dst, double scale, DitherField& field, int pos) {
  if (dst.empty()) return pos;
  registry::CheckDitherPos(pos);
  requireAVX2();
  return detail::addDitherTPDF(dst.data(), dst.size(), scale, field.data(), pos);
}

void RotateDecayComplexF32(std::span<float> re, std::span<float> im, std::span<const float> cosW,
                           std::span<const float> sinW, std::span<const float> decay) {
  const size_t n = re.size();
  if (im.size() != n || cosW.size() != n || sinW.size() != n || decay.size() != n) {
    PanicLengthMismatch();
  }
  if (n == 0) return;
  requireAVX2();
  detail::rotateDecayComplex(re.data(), im.data(), cosW.data(), sinW.data(), decay.data(), n);
}

void RotateDecayAccumulateF32(std::span<float> dst, std::span<float> re, std::span<float> im,
                              std::span<const float> cosW, std::span<const float> sinW,
                              std::span<const float> decay, std::span<const float> gain) {
  const size_t n = dst.size();
  if (re.size() != n || im.size() != n || cosW.size() != n || sinW.size() != n ||
      decay.size() != n || gain.size() != n) {
    PanicLengthMismatch();
  }
  if (n == 0) return;
  requireAVX2();
  detail::rotateDecayAccumulate(dst.data(), re.data(), im.data(), cosW.data(), sinW.data(),
                                decay.data(), gain.data(), n);
}

void Init() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    registry::OpEntry e{.Name = "avx2", .SIMDLevel = registry::SIMDAVX2, .Priority = 20};
    e.AddBlock = AddBlock;
    e.AddBlockInPlace = AddBlockInPlace;
    e.MulBlock = MulBlock;
    e.MulBlockInPlace = MulBlockInPlace;
    e.ScaleBlock = ScaleBlock;
    e.ScaleBlockInPlace = ScaleBlockInPlace;
    e.AddMulBlock = AddMulBlock;
    e.MulAddBlock = MulAddBlock;
    e.AddScaledBlockInPlace = AddScaledBlockInPlace;
    e.MaxAbs = MaxAbs;
    e.Sum = Sum;
    e.DotProduct = DotProduct;
    e.Magnitude = Magnitude;
    e.Power = Power;
    e.GenerateTPDF = GenerateTPDF;
    e.AddDitherTPDF = AddDitherTPDF;
    e.RotateDecayComplexF32 = RotateDecayComplexF32;
    e.RotateDecayAccumulateF32 = RotateDecayAccumulateF32;
    registry::Global()->Register(e);
  });
}

}  // namespace ostrel::vecmath::avx2
