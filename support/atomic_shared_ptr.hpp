#pragma once
// A shared_ptr that threads load and replace atomically: what std::atomic<std::shared_ptr<T>>
// is for. The standard library of g++ 12 releases the internal lock of that type's load() with
// relaxed order, so a load followed by another thread's store is a data race by the memory
// model (ThreadSanitizer reports it); this type does the same job with the orders right.
//
// A tiny spin lock guards the pointer and is held only to copy or swap it (one reference-count
// change at most); nothing allocates, so any thread may use it, the audio thread included.
// Objects dropped by exchange or store are released after the lock, on the calling thread.

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace support {

template <class T>
class AtomicSharedPtr {
 public:
  AtomicSharedPtr() noexcept = default;
  explicit AtomicSharedPtr(std::shared_ptr<T> p) noexcept : ptr_(std::move(p)) {}
  AtomicSharedPtr(const AtomicSharedPtr&) = delete;
  AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

  // [any-thread, real-time] A new reference to the current object (or nullptr).
  std::shared_ptr<T> load() const noexcept {
    lock();
    std::shared_ptr<T> p = ptr_;
    unlock();
    return p;
  }
  // [any-thread] Replaces the object and answers the one it replaced.
  std::shared_ptr<T> exchange(std::shared_ptr<T> p) noexcept {
    lock();
    ptr_.swap(p);
    unlock();
    return p;
  }
  // [any-thread] Replaces the object.
  void store(std::shared_ptr<T> p) noexcept { exchange(std::move(p)); }

 private:
  void lock() const noexcept {
    int spins = 0;
    while (locked_.exchange(true, std::memory_order_acquire)) {
      while (locked_.load(std::memory_order_relaxed)) {
        // The holder only copies a pointer; a long wait means it was preempted.
        if (++spins > 64) std::this_thread::yield();
      }
    }
  }
  void unlock() const noexcept { locked_.store(false, std::memory_order_release); }

  mutable std::atomic<bool> locked_{false};
  std::shared_ptr<T> ptr_;
};

}  // namespace support
