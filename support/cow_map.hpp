#pragma once
// A map read without locks and written by copying: readers load an immutable snapshot, writers
// copy it under one mutex and publish the copy. Old snapshots live as long as a reader holds them.
// The snapshot pointer is a support::AtomicSharedPtr (std::atomic<std::shared_ptr> of g++ 12
// has a data race in its load).

#include <map>
#include <memory>
#include <mutex>

#include "support/atomic_shared_ptr.hpp"

namespace support {

template <class K, class V>
class CowMap {
 public:
  using Map = std::map<K, V>;

  CowMap() : snap_(std::make_shared<const Map>()) {}

  // The current snapshot; safe on any thread, waits at most for another thread's pointer copy.
  std::shared_ptr<const Map> Load() const noexcept { return snap_.load(); }

  // Runs edit(copy) under the write mutex and publishes the copy. edit returns false to abandon.
  template <class Edit>
  bool Update(Edit&& edit) {
    std::lock_guard<std::mutex> lock(mu_);
    auto next = std::make_shared<Map>(*snap_.load());
    if (!edit(*next)) return false;
    snap_.store(std::shared_ptr<const Map>(std::move(next)));
    return true;
  }

 private:
  std::mutex mu_;
  AtomicSharedPtr<const Map> snap_;
};

}  // namespace support
