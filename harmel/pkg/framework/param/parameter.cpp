/*
 * Holds a parameter's current value and converts it between normalized, plain and text form. Both
 * setters end in the atomic store in SetNormalized, and GetPlain passes the loaded value through
 * Denormalize. FormatValue and ParseValue build on the same two conversions, so text follows the
 * same steps, curve and clamping. Each error function returns one static object, which lets
 * callers compare by identity.
 */
#include "harmel/pkg/framework/param/parameter.hpp"

#include <bit>
#include <cmath>

#include "harmel/pkg/framework/param/number.hpp"
#include "support/format.hpp"

namespace harmel::framework::param {

namespace {

// Curve factors at or below one unit in the last place of 1 behave linearly.
constexpr double kMinCurveFactor = 2.220446049250313e-16;  // 2^-52

// NaN fails both comparisons and comes back unchanged, so Normalize and Denormalize deal with it
// before calling.
double clamp01(double v) noexcept {
  if (v < 0) return 0;
  if (v > 1) return 1;
  return v;
}

}  // namespace

const support::Error& ErrInvalidNumber() {
  static const support::Error e = support::New("invalid number");
  return e;
}
const support::Error& ErrUnknownOption() {
  static const support::Error e = support::New("unknown option");
  return e;
}
const support::Error& ErrMissingName() {
  static const support::Error e = support::New("parameter name must not be empty");
  return e;
}
const support::Error& ErrInvalidRange() {
  static const support::Error e = support::New("parameter max must be greater than min");
  return e;
}
const support::Error& ErrInvalidCurveFactor() {
  static const support::Error e = support::New("invalid logarithmic curve factor");
  return e;
}
const support::Error& ErrInvalidStepCount() {
  static const support::Error e = support::New("invalid step count");
  return e;
}
const support::Error& ErrNoOptions() {
  static const support::Error e = support::New("choice parameter requires at least one option");
  return e;
}
const support::Error& ErrDuplicateID() {
  static const support::Error e = support::New("parameter ID already registered");
  return e;
}

double Parameter::GetNormalized() const noexcept {
  return std::bit_cast<double>(value_.load(std::memory_order_acquire));
}

double Parameter::GetPlain() const noexcept { return Denormalize(GetNormalized()); }

void Parameter::SetNormalized(double v) noexcept {
  if (!std::isfinite(v)) return;
  // Negative zero is stored as 0 so every reader sees one zero.
  if (!(v > 0)) v = 0;
  if (v > 1) v = 1;
  value_.store(std::bit_cast<uint64_t>(v), std::memory_order_release);
}

void Parameter::SetPlain(double p) noexcept {
  if (!std::isfinite(p)) return;
  SetNormalized(Normalize(p));
}

double Parameter::Normalize(double plain) const noexcept {
  if (std::isnan(plain)) return 0;
  // Not snapped to a step: with Min 1 and 8 steps, 5.5 gives 4.5 / 8 = 0.5625.
  if (StepCount > 0) return clamp01((plain - Min) / static_cast<double>(StepCount));
  // An empty range would divide by zero below.
  if (Max <= Min) return 0;
  double u = clamp01((plain - Min) / (Max - Min));
  // Inverse of the expm1 curve in Denormalize. The ends 0 and 1 bypass it, so they stay exact.
  if (logarithmicFactor_ > kMinCurveFactor && u > 0 && u < 1) {
    return std::log1p(u * logarithmicFactor_) / logarithmicScale_;
  }
  return u;
}

double Parameter::Denormalize(double n) const noexcept {
  if (std::isnan(n)) n = 0;
  n = clamp01(n);
  // Rounds before adding Min, with halves going away from zero: 8 steps from Min 1 at n = 0.0625
  // give round(0.5) + 1 = 2.
  if (StepCount > 0) return std::round(static_cast<double>(StepCount) * n) + Min;
  if (logarithmicFactor_ > 0) {
    // The ends are exact: no rounding error may move a value past its range.
    if (n == 0) return Min;
    if (n == 1) return Max;
    double c = n;
    if (logarithmicFactor_ > kMinCurveFactor) {
      c = clamp01(std::expm1(n * logarithmicScale_) / logarithmicFactor_);
    }
    double plain = c * (Max - Min) + Min;
    // Just below n = 1 the multiplication and addition can round to slightly above Max.
    return plain > Max ? Max : plain;
  }
  return n * (Max - Min) + Min;
}

std::string Parameter::FormatValue(double n) const {
  double plain = Denormalize(n);
  if (formatFunc_) return formatFunc_(plain);
  return support::Sprintf(StepCount > 0 ? "%.0f" : "%.2f", plain);
}

support::Result<double> Parameter::ParseValue(std::string_view text) const {
  if (parseFunc_) {
    // The custom parser returns a plain value, so it is normalized here. A number outside the
    // range is therefore clamped, not refused.
    support::Result<double> plain = parseFunc_(text);
    if (!plain.ok()) return plain.error();
    return Normalize(*plain);
  }
  support::Result<double> v = detail::ParseFloat(text);
  if (!v.ok()) return v.error();
  return Normalize(*v);
}

}  // namespace harmel::framework::param
