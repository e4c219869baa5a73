#pragma once
// Containment of the binding's entry functions: whatever fails inside one never reaches the host.
//
// An entry runs its body through one of the recover forms below. A failure escaping the body (any
// exception, including a Panic raised by an explicit check) is written to standard error as
//   "harmel: panic in <operation>: <value>\n<stack>\n"
// and the entry answers its fallback: 1 for a result code, the zero value for counts, values, flags
// and objects. Locks are RAII, so a contained failure leaves none held.

#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

namespace harmel::plugin {

// A failure raised on purpose where the code finds a broken invariant (a NULL it cannot use, an
// index out of range). It keeps the raising thread's stack, so the log shows where it happened
// rather than where it was caught.
class Panic : public std::exception {
 public:
  explicit Panic(std::string value) noexcept;
  const char* what() const noexcept override { return value_.c_str(); }
  std::span<void* const> stack() const noexcept {
    return {frames_.data(), static_cast<std::size_t>(depth_)};
  }

 private:
  std::string value_;
  std::array<void*, 64> frames_{};
  int depth_ = 0;
};

// Writes the failure line with the stack in frames, or the calling thread's stack when frames is
// empty. Never throws.
void logPanic(std::string_view operation, std::string_view value,
              std::span<void* const> frames = {}) noexcept;

// Writes text to standard error with one write where possible, so lines of concurrent
// callers do not interleave. Never throws.
void writeLog(std::string_view text) noexcept;

// Inside a catch block: logs the exception being handled under operation.
void logCurrentPanic(std::string_view operation) noexcept;

// Runs body and answers its result; a failure inside it is logged and fallback answered.
template <class R, class F>
R recoverPanicValue(std::string_view operation, R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    logCurrentPanic(operation);
    return fallback;
  }
}

// Runs body, which answers nothing; a failure inside it is logged.
template <class F>
void recoverPanic(std::string_view operation, F&& body) noexcept {
  try {
    body();
  } catch (...) {
    logCurrentPanic(operation);
  }
}

// Runs body, which answers a result code; after a contained failure the answer is 1.
template <class F>
int32_t recoverPanicResult(std::string_view operation, F&& body) noexcept {
  return recoverPanicValue<int32_t>(operation, 1, static_cast<F&&>(body));
}

}  // namespace harmel::plugin
