#pragma once
// A map read without locks and written by copying: readers load an immutable snapshot, writers
// copy it under one mutex and publish the copy. Old snapshots live as long as a reader holds them.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace support {

template <class K, class V>
class CowMap {
 public:
  using Map = std::map<K, V>;

  CowMap() : snap_(std::make_shared<const Map>()) {}

  // The current snapshot; safe on any thread, never blocks.
  std::shared_ptr<const Map> Load() const { return snap_.load(std::memory_order_acquire); }

  // Runs edit(copy) under the write mutex and publishes the copy. edit returns false to abandon.
  template <class Edit>
  bool Update(Edit&& edit) {
    std::lock_guard<std::mutex> lock(mu_);
    auto next = std::make_shared<Map>(*snap_.load(std::memory_order_relaxed));
    if (!edit(*next)) return false;
    snap_.store(std::shared_ptr<const Map>(std::move(next)), std::memory_order_release);
    return true;
  }

 private:
  std::mutex mu_;
  std::atomic<std::shared_ptr<const Map>> snap_;
};

}  // namespace support
