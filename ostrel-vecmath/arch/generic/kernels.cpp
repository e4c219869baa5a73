#include "ostrel-vecmath/arch/generic/kernels.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "ostrel-vecmath/internal/registry/kernel_checks.hpp"

namespace ostrel::vecmath::generic {

namespace {

using registry::PanicLengthMismatch;

// One dither value from the field at pos; advances pos by 4.
std::int32_t nextDither(DitherField& field, int& pos) {
  const std::uint32_t a = field[pos];
  field[(pos - 1) & 63] += a;
  const std::uint32_t b = field[(pos + 2) & 63];
  field[(pos + 1) & 63] += b;
  pos = (pos + 4) & 63;
  return (static_cast<std::int32_t>(a) >> 1) + (static_cast<std::int32_t>(b) >> 1);
}

}  // namespace

void AddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = a[i] + b[i];
}

void AddBlockInPlace(std::span<double> dst, std::span<const double> src) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = dst[i] + src[i];
}

void MulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = a[i] * b[i];
}

void MulBlockInPlace(std::span<double> dst, std::span<const double> src) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = dst[i] * src[i];
}

void ScaleBlock(std::span<double> dst, std::span<const double> src, double scale) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = src[i] * scale;
}

void ScaleBlockInPlace(std::span<double> dst, double scale) {
  for (double& d : dst) d = d * scale;
}

void AddMulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 double scale) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = (a[i] + b[i]) * scale;
}

void MulAddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 std::span<const double> c) {
  if (a.size() != dst.size() || b.size() != dst.size() || c.size() != dst.size()) {
    PanicLengthMismatch();
  }
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = a[i] * b[i] + c[i];
}

void AddScaledBlockInPlace(std::span<double> dst, std::span<const double> src, double scale) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = dst[i] + src[i] * scale;
}

double MaxAbs(std::span<const double> x) {
  if (x.empty()) return 0;
  double m = std::fabs(x[0]);
  for (std::size_t i = 1; i < x.size(); ++i) {
    const double e = std::fabs(x[i]);
    if (e > m) m = e;
  }
  return m;
}

double Sum(std::span<const double> x) {
  double s = 0;
  for (double v : x) s = s + v;
  return s;
}

double DotProduct(std::span<const double> a, std::span<const double> b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s = s + a[i] * b[i];
  return s;
}

void Magnitude(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  if (re.size() != dst.size() || im.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
}

void Power(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  if (re.size() != dst.size() || im.size() != dst.size()) PanicLengthMismatch();
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = re[i] * re[i] + im[i] * im[i];
}

int GenerateTPDF(std::span<double> dst, double scale, DitherField& field, int pos) {
  if (dst.empty()) return pos;
  registry::CheckDitherPos(pos);
  for (double& d : dst) d = static_cast<double>(nextDither(field, pos)) * scale;
  return pos;
}

int AddDitherTPDF(std::span<double> dst, double scale, DitherField& field, int pos) {
  if (dst.empty()) return pos;
  registry::CheckDitherPos(pos);
  for (double& d : dst) d = d + static_cast<double>(nextDither(field, pos)) * scale;
  return pos;
}

void RotateDecayComplexF32(std::span<float> re, std::span<float> im, std::span<const float> cosW,
                           std::span<const float> sinW, std::span<const float> decay) {
  const std::size_t n = re.size();
  if (im.size() != n || cosW.size() != n || sinW.size() != n || decay.size() != n) {
    PanicLengthMismatch();
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float x = re[i];
    const float y = im[i];
    re[i] = (cosW[i] * x - sinW[i] * y) * decay[i];
    im[i] = (sinW[i] * x + cosW[i] * y) * decay[i];
  }
}

void RotateDecayAccumulateF32(std::span<float> dst, std::span<float> re, std::span<float> im,
                              std::span<const float> cosW, std::span<const float> sinW,
                              std::span<const float> decay, std::span<const float> gain) {
  const std::size_t n = dst.size();
  if (re.size() != n || im.size() != n || cosW.size() != n || sinW.size() != n ||
      decay.size() != n || gain.size() != n) {
    PanicLengthMismatch();
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float x = re[i];
    const float y = im[i];
    const float r = (cosW[i] * x - sinW[i] * y) * decay[i];
    re[i] = r;
    im[i] = (sinW[i] * x + cosW[i] * y) * decay[i];
    dst[i] = dst[i] + gain[i] * r;
  }
}

void Init() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    registry::OpEntry e{.Name = "generic", .SIMDLevel = registry::SIMDGeneric, .Priority = 0};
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

}  // namespace ostrel::vecmath::generic
