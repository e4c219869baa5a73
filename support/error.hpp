#pragma once
// Error values: a message, optional wrapped causes and an identity.
//
// An empty Error means success. Sentinels made by New() are compared by identity with Is(),
// which walks every wrapped cause; an error type may also compare by value (Matches).
// Errors are for set-up, state and host-call paths: building one allocates, so the audio
// thread never makes one.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support {

class Error;

// One error in a chain. Subclass it for errors that carry data or compare by value.
class ErrorValue {
 public:
  virtual ~ErrorValue() = default;
  virtual std::string Message() const = 0;
  // The errors this one wraps (one for "%w", several for a join).
  virtual std::span<const Error> Unwrap() const { return {}; }
  // True when this error stands for the same condition as target (value comparison).
  virtual bool Matches(const ErrorValue& /*target*/) const { return false; }
};

class Error {
 public:
  Error() noexcept = default;
  explicit Error(std::shared_ptr<const ErrorValue> value) noexcept : value_(std::move(value)) {}

  explicit operator bool() const noexcept { return value_ != nullptr; }
  bool ok() const noexcept { return value_ == nullptr; }

  // The full text ("" for success).
  std::string Message() const { return value_ ? value_->Message() : std::string(); }
  std::span<const Error> Unwrap() const {
    return value_ ? value_->Unwrap() : std::span<const Error>();
  }
  const ErrorValue* value() const noexcept { return value_.get(); }
  // Identity: the very same error value.
  bool SameAs(const Error& other) const noexcept { return value_ == other.value_; }

 private:
  std::shared_ptr<const ErrorValue> value_;
};

// A new error with its own identity; use it for sentinels.
Error New(std::string message);

// Reports whether err or any error it wraps is target (by identity or by value).
bool Is(const Error& err, const Error& target);

// The first error in err's chain of type T, or nullptr.
template <class T>
const T* As(const Error& err) {
  if (!err) return nullptr;
  if (auto* v = dynamic_cast<const T*>(err.value())) return v;
  for (const Error& e : err.Unwrap()) {
    if (auto* v = As<T>(e)) return v;
  }
  return nullptr;
}

// Joins the non-empty errors into one whose text is their messages, one per line, in order.
// Returns success when every error is empty.
Error Join(std::vector<Error> errs);

// An error with a fixed message that wraps causes (what "%w" produces).
class WrapError final : public ErrorValue {
 public:
  WrapError(std::string message, std::vector<Error> causes)
      : message_(std::move(message)), causes_(std::move(causes)) {}
  std::string Message() const override { return message_; }
  std::span<const Error> Unwrap() const override { return causes_; }

 private:
  std::string message_;
  std::vector<Error> causes_;
};

// A value or an error.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error err) : err_(std::move(err)) {}    // NOLINT(google-explicit-constructor)

  bool ok() const noexcept { return err_.ok(); }
  explicit operator bool() const noexcept { return ok(); }
  const Error& error() const noexcept { return err_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Error err_;
};

}  // namespace support
