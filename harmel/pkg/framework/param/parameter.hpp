#pragma once
// One automatable value: a plain range, a normalized value in [0, 1] shared by the host, the
// audio thread, the editor and the state stream, and the conversions between the two and text.
//
// Every field but the current value is fixed once the parameter is built and registered; after
// that the fields are only read, from any thread. The value is one atomic 64-bit word.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace harmel::framework::param {

// Flag bits: the values of the VST 3 parameter-info flags.
inline constexpr uint32_t CanAutomate = 1;
inline constexpr uint32_t IsReadOnly = 2;
inline constexpr uint32_t IsWrapAround = 4;
inline constexpr uint32_t IsList = 8;
inline constexpr uint32_t IsHidden = 16;
inline constexpr uint32_t IsProgramChange = 0x8000;
inline constexpr uint32_t IsBypass = 0x10000;

// Sentinel errors, compared by identity with support::Is.
const support::Error& ErrInvalidNumber();       // "invalid number"
const support::Error& ErrUnknownOption();       // "unknown option"
const support::Error& ErrMissingName();         // "parameter name must not be empty"
const support::Error& ErrInvalidRange();        // "parameter max must be greater than min"
const support::Error& ErrInvalidCurveFactor();  // "invalid logarithmic curve factor"
const support::Error& ErrInvalidStepCount();    // "invalid step count"
const support::Error& ErrNoOptions();           // "choice parameter requires at least one option"
const support::Error& ErrDuplicateID();         // "parameter ID already registered"

// Replaces the standard text of a plain value.
using FormatFunc = std::function<std::string(double plain)>;
// Replaces the standard parsing: the plain value of a typed text, or an error.
using ParseFunc = std::function<support::Result<double>(std::string_view text)>;

class Builder;

class Parameter {
 public:
  Parameter() = default;
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  uint32_t ID = 0;            // unique within a registry; the host's parameter ID
  std::string Name;           // the title the host shows; not empty
  std::string ShortName;      // the short title
  std::string Unit;           // "Hz", "%", ...; empty by default
  double Min = 0;             // plain value at normalized 0
  double Max = 1;             // plain value at normalized 1
  double DefaultValue = 0;    // the default, normalized
  int32_t StepCount = 0;      // 0: continuous; n > 0: the plain values Min, Min + 1, ..., Min + n
  uint32_t Flags = CanAutomate;
  int32_t UnitID = 0;         // the VST 3 unit; always the root unit

  // [any-thread, real-time] The current normalized value.
  double GetNormalized() const noexcept;
  // [any-thread, real-time] Denormalize(GetNormalized()).
  double GetPlain() const noexcept;
  // [any-thread, real-time] Stores v clamped to [0, 1]; NaN and infinities are ignored.
  void SetNormalized(double v) noexcept;
  // [any-thread, real-time] SetNormalized(Normalize(p)); NaN and infinities are ignored.
  void SetPlain(double p) noexcept;

  // [any-thread, real-time] Plain to normalized (linear, stepped or through the curve).
  double Normalize(double plain) const noexcept;
  // [any-thread, real-time] Normalized to plain.
  double Denormalize(double n) const noexcept;

  // [main-thread] The text shown for a normalized value. Allocates.
  std::string FormatValue(double n) const;
  // [main-thread] The normalized value of a typed text, or the parser's error. Allocates.
  support::Result<double> ParseValue(std::string_view text) const;

  // The curve factor (0: no curve).
  double LogarithmicFactor() const noexcept { return logarithmicFactor_; }

 private:
  friend class Builder;

  std::atomic<uint64_t> value_{0};  // bits of the normalized double
  double logarithmicFactor_ = 0;
  double logarithmicScale_ = 0;     // log1p(logarithmicFactor_)
  FormatFunc formatFunc_;
  ParseFunc parseFunc_;
};

// One entry of a list parameter.
struct ChoiceOption {
  double Value = 0;                  // its plain value
  std::string Name;                  // the text shown
  std::vector<std::string> Aliases;  // further texts accepted when parsing
};

}  // namespace harmel::framework::param
