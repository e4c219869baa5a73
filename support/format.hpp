#pragma once
// Locale-free formatting with the verbs the system's messages use.
//
//   %v  the value in its natural form: numbers in their shortest form that reads back to the same
//       value ("%g" rules: exponent form below 1e-4 and from 1e6 up, e.g. "1e+06", "+Inf", "NaN"),
//       texts as they are, errors by their message, booleans as "true" / "false"
//   %g  floats as %v; with a precision, C's %g at that precision
//   %d  decimal integer; %x / %X hexadecimal; %s text or error message; %t boolean
//   %q  text in double quotes with backslash escapes (invalid UTF-8 as \xNN)
//   %e / %f  exponent / fixed form (precision 6 unless given)
//   %w  an error's message; Errorf keeps the error as a wrapped cause
//   %%  a percent sign
// Flags "-", "+", " ", "0" and a width are honoured. A float argument formats at its own
// precision (shortest digits of the float, not of the widened double).

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/error.hpp"

namespace support {

class FormatArg {
 public:
  enum class Kind : uint8_t { Int, Uint, Float32, Float64, Text, Err, Bool };

  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  FormatArg(T v) {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Int;
      i_ = static_cast<int64_t>(v);
    } else {
      kind_ = Kind::Uint;
      u_ = static_cast<uint64_t>(v);
    }
  }
  template <class T>
    requires std::is_enum_v<T>
  FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}  // NOLINT
  FormatArg(bool v) : kind_(Kind::Bool), b_(v) {}                          // NOLINT
  FormatArg(float v) : kind_(Kind::Float32), d_(v) {}                      // NOLINT
  FormatArg(double v) : kind_(Kind::Float64), d_(v) {}                     // NOLINT
  FormatArg(std::string_view v) : kind_(Kind::Text), s_(v) {}              // NOLINT
  FormatArg(const std::string& v) : kind_(Kind::Text), s_(v) {}            // NOLINT
  FormatArg(const char* v) : kind_(Kind::Text), s_(v ? v : "") {}          // NOLINT
  FormatArg(char v) : kind_(Kind::Int), i_(static_cast<unsigned char>(v)) {}  // NOLINT
  FormatArg(const Error& v) : kind_(Kind::Err), e_(&v) {}                  // NOLINT

  Kind kind() const { return kind_; }
  int64_t i() const { return i_; }
  uint64_t u() const { return u_; }
  double d() const { return d_; }
  std::string_view s() const { return s_; }
  const Error& err() const { return *e_; }
  bool b() const { return b_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::string_view s_;
  const Error* e_ = nullptr;
  bool b_ = false;
};

namespace detail {
std::string Format(std::string_view fmt, std::span<const FormatArg> args);
Error Wrapf(std::string_view fmt, std::span<const FormatArg> args);
}  // namespace detail

template <class... Args>
std::string Sprintf(std::string_view fmt, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return detail::Format(fmt, std::span<const FormatArg>(list, sizeof...(Args)));
}

// Formats an error message; every "%w" argument is kept as a wrapped cause, so Is() finds it.
template <class... Args>
Error Errorf(std::string_view fmt, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return detail::Wrapf(fmt, std::span<const FormatArg>(list, sizeof...(Args)));
}

// Shortest text of v that reads back to the same double ("%v").
std::string FormatFloat(double v);
// Shortest text of v that reads back to the same float ("%v" of a float).
std::string FormatFloat32(float v);
// The text in double quotes with escapes ("%q").
std::string Quote(std::string_view s);

}  // namespace support
