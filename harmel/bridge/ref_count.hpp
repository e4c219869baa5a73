#pragma once
// The reference count and the query rule every host-facing object shares, so the objects cannot
// drift apart in how they answer FUnknown.

#include <atomic>
#include <cstdint>

#include "harmel/include/vst3/funknown.hpp"

namespace harmel::bridge {

// One object's reference count, shared by all its interfaces. [any-thread]
class RefCount {
 public:
  // A new object holds the one reference its creator returns.
  constexpr RefCount() noexcept : n_(1) {}
  explicit constexpr RefCount(uint32_t initial) noexcept : n_(initial) {}

  // Adds a reference; answers the new count.
  uint32_t Add() noexcept { return n_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Adds a reference unless the count has reached 0 (its last release is under way).
  bool AddUnlessZero() noexcept {
    uint32_t count = n_.load(std::memory_order_relaxed);
    while (count > 0) {
      if (n_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                   std::memory_order_relaxed)) {
        return true;
      }
    }
    return false;
  }
  // Drops a reference; at the last one runs destroy (which frees the object) on this thread.
  // Answers the count left.
  template <class Destroy>
  uint32_t Release(Destroy&& destroy) noexcept {
    const uint32_t left = n_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) destroy();
    return left;
  }

 private:
  std::atomic<uint32_t> n_;
};

// queryInterface of a host-facing object: obj NULL: kInvalidArgument; else *obj is cleared
// first, and iid NULL: kInvalidArgument. find(iid) names the interface's pointer, or NULL for
// kNoInterface; a found one gets one more reference in *obj: kResultOk. [any-thread]
template <class Find>
vst3abi::tresult answerQuery(RefCount& count, const vst3abi::TUID iid, void** obj,
                             Find&& find) noexcept {
  if (obj == nullptr) return vst3abi::kInvalidArgument;
  *obj = nullptr;
  if (iid == nullptr) return vst3abi::kInvalidArgument;
  void* found = find(iid);
  if (found == nullptr) return vst3abi::kNoInterface;
  count.Add();
  *obj = found;
  return vst3abi::kResultOk;
}

}  // namespace harmel::bridge
