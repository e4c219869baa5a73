#pragma once
// The process-wide table of handles: non-zero integers that name binding objects to the
// host-facing layer, which stores only the integer.
//
// The table owns one shared reference per handle; a lookup answers another shared reference, so
// an object found at the start of a host call stays alive until that call ends even when the
// call itself deletes the handle. Handles are never reused: a stale one keeps failing.

#include <cstdint>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace harmel::plugin {

namespace detail {

// [any-thread] Enters obj under kind; answers its new handle (never 0).
uintptr_t newHandleOf(std::shared_ptr<void> obj, std::type_index kind);
// [any-thread] The object of handle h entered under kind. A deleted or unknown handle, or one
// entered under another kind, raises a Panic (a failure of the call in progress).
std::shared_ptr<void> handleValueOf(uintptr_t h, std::type_index kind);

}  // namespace detail

// [any-thread] Enters obj; answers its new handle (never 0).
template <class T>
uintptr_t newHandle(std::shared_ptr<T> obj) {
  return detail::newHandleOf(std::static_pointer_cast<void>(std::move(obj)), typeid(T));
}

// [any-thread] The object of handle h, which must have been entered as a T and not deleted;
// anything else raises a Panic.
template <class T>
std::shared_ptr<T> handleValue(uintptr_t h) {
  return std::static_pointer_cast<T>(detail::handleValueOf(h, typeid(T)));
}

// [any-thread] Removes handle h and drops the table's reference; false when h was not entered
// or already deleted.
bool deleteHandle(uintptr_t h) noexcept;

// [any-thread] The number of live handles (for tests).
std::size_t handleCount() noexcept;

}  // namespace harmel::plugin
