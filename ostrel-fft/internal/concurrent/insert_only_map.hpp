#pragma once
// A map that only grows, for tables built once and then shared: readers take no lock and
// allocate nothing (acquire loads along one bucket's list); writers insert under a mutex; the
// first value stored for a key wins and stays. Nodes are freed only with the map, so a value a
// reader holds stays valid for the map's life (keep process-wide maps in support::Immortal).

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

namespace ostrel::fft::concurrent {

template <class Key, class Value, class Hash, std::size_t Buckets = 64>
class InsertOnlyMap {
  static_assert((Buckets & (Buckets - 1)) == 0, "bucket count must be a power of two");

 public:
  constexpr InsertOnlyMap() = default;
  InsertOnlyMap(const InsertOnlyMap&) = delete;
  InsertOnlyMap& operator=(const InsertOnlyMap&) = delete;
  ~InsertOnlyMap() {
    for (auto& b : buckets_) {
      const Node* n = b.load(std::memory_order_relaxed);
      while (n != nullptr) {
        const Node* next = n->next;
        delete n;
        n = next;
      }
    }
  }

  // The stored value of key, or null. Lock-free. [any-thread]
  // K may be any form that Hash hashes as the equal Key and that compares with Key, so a lookup
  // need not build (and allocate) a Key.
  template <class K = Key>
  const Value* Find(const K& key) const {
    for (const Node* n = bucket(key).load(std::memory_order_acquire); n != nullptr; n = n->next) {
      if (n->key == key) {
        return &n->value;
      }
    }
    return nullptr;
  }

  // Stores value under key unless a value is there already; returns the stored one (the
  // argument is dropped when another was first). [any-thread]
  const Value& Insert(const Key& key, Value&& value) {
    std::lock_guard<std::mutex> lock(mu_);
    if (const Value* v = Find(key)) {
      return *v;
    }
    auto& head = bucket(key);
    const Node* n = new Node{key, std::move(value), head.load(std::memory_order_relaxed)};
    head.store(n, std::memory_order_release);
    ++size_;
    return n->value;
  }

  // Entries stored so far. [any-thread, serialised with writers]
  std::size_t Size() const {
    std::lock_guard<std::mutex> lock(mu_);
    return size_;
  }

 private:
  struct Node {
    Key key;
    Value value;
    const Node* next;
  };

  std::atomic<const Node*>& bucket(const Key& key) { return buckets_[Hash{}(key) & (Buckets - 1)]; }
  template <class K>
  const std::atomic<const Node*>& bucket(const K& key) const {
    return buckets_[Hash{}(key) & (Buckets - 1)];
  }

  std::array<std::atomic<const Node*>, Buckets> buckets_{};
  mutable std::mutex mu_;
  std::size_t size_ = 0;
};

}  // namespace ostrel::fft::concurrent
