#pragma once
// The binding's error codes and the error of a failed host stream call.
//
// Both compare by value: support::Is(err, NewError(ErrInvalidLength)) holds for every
// "invalid length" made anywhere, and for every StreamError when asked about ErrStreamFailure.
// At the host boundary each of them becomes result 1.

#include <cstdint>
#include <span>
#include <string>

#include "support/error.hpp"

namespace harmel::vst3 {

// Error codes.
inline constexpr int32_t ErrNotImplemented = -1;  // "not implemented"
inline constexpr int32_t ErrInvalidArgument = -2;  // "invalid argument"
inline constexpr int32_t ErrNilStream = -3;        // "nil stream"
inline constexpr int32_t ErrShortRead = -4;        // "short read"
inline constexpr int32_t ErrInvalidLength = -5;    // "invalid length"
inline constexpr int32_t ErrStreamFailure = -6;    // "stream failure"
inline constexpr int32_t ErrShortWrite = -7;       // "short write"

// The text of a code; "unknown error" for any code not listed above.
const char* ErrorText(int32_t code) noexcept;

// One of the codes above as an error value.
class Error final : public support::ErrorValue {
 public:
  explicit Error(int32_t code) noexcept : code_(code) {}
  int32_t Code() const noexcept { return code_; }
  std::string Message() const override { return ErrorText(code_); }
  bool Matches(const support::ErrorValue& target) const override;

 private:
  int32_t code_;
};

// A support::Error carrying Error(code).
support::Error NewError(int32_t code);

// A host IBStream call that answered a non-zero result. Unwraps to Error(ErrStreamFailure).
class StreamError final : public support::ErrorValue {
 public:
  StreamError(std::string op, int32_t code);
  // "vst3: stream <Op> failed with tresult 0x<Code as 8 upper-case hex digits>"
  std::string Message() const override;
  std::span<const support::Error> Unwrap() const override { return {&cause_, 1}; }

  std::string Op;  // "read", "write", "seek" or "tell"
  int32_t Code;    // the host's result

 private:
  support::Error cause_;
};

// A support::Error carrying StreamError(op, code).
support::Error NewStreamError(std::string op, int32_t code);

}  // namespace harmel::vst3
