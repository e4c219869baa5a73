#pragma once
// A once-value: the first Get builds it, later calls return the same value. A build that throws
// is not retried: every later Get throws the same exception again.
//
// Threads: any; one mutex serialises the first build and every read of the state. A Lazy is
// constant-initialised and its value is never destroyed, so it stays usable while the process
// runs its exit handlers.

#include <cstdint>
#include <exception>
#include <mutex>
#include <new>

namespace support {

template <class T>
class Lazy {
 public:
  using Builder = T (*)();
  constexpr explicit Lazy(Builder build) noexcept : build_(build) {}
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;
  ~Lazy() {}  // deliberately leaves the value (or the stored failure) alive

  const T& Get() {
    std::lock_guard lock(mu_);
    if (state_ == state::built) return value_.value;
    if (state_ == state::failed) std::rethrow_exception(failure_.value);
    try {
      ::new (static_cast<void*>(&value_.value)) T(build_());
      state_ = state::built;
      return value_.value;
    } catch (...) {
      ::new (static_cast<void*>(&failure_.value)) std::exception_ptr(std::current_exception());
      state_ = state::failed;
      throw;
    }
  }

 private:
  enum class state : uint8_t { empty, built, failed };
  Builder build_;
  std::mutex mu_;
  state state_ = state::empty;
  // Storage that starts empty (so the Lazy is a constant) and is never destroyed.
  template <class V>
  union slot {
    constexpr slot() noexcept : none() {}
    ~slot() {}
    char none;
    V value;
  };
  slot<T> value_;
  slot<std::exception_ptr> failure_;
};

}  // namespace support
