#pragma once
// Owns one reference to a host-interface object of a module and releases it when dropped.

#include <cstdint>
#include <utility>

namespace harmel::tests::host {

// T is one of the interface structs of harmel/include/vst3 (lpVtbl first, FUnknown slots).
template <class T>
class Ref {
 public:
  Ref() = default;
  // Adopts a reference the caller already owns (GetPluginFactory, createInstance, a query).
  explicit Ref(T* p) noexcept : p_(p) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Gives the reference up without releasing it.
  T* take() noexcept { return std::exchange(p_, nullptr); }
  // Releases the reference now.
  void reset() noexcept {
    if (T* p = std::exchange(p_, nullptr)) p->lpVtbl->release(p);
  }

 private:
  T* p_ = nullptr;
};

// The object's current reference count, read as addRef's answer minus the reference it added.
template <class T>
uint32_t RefCount(T* p) {
  const uint32_t n = p->lpVtbl->addRef(p);
  p->lpVtbl->release(p);
  return n - 1;
}

}  // namespace harmel::tests::host
