#pragma once
// A published object that real-time readers reach through a plain atomic pointer, and that
// writers replace without ever freeing it under a reader.
//
// Readers open a Reader for as long as they use the object: two atomic counter steps and one
// pointer load, no lock, no allocation, no reference count of the object, so a reader never
// frees anything either. Writers own every object they published (std::shared_ptr) and keep
// replaced ones on a retire list; Collect frees the retired ones only when it finds no reader
// open, which proves that every reader opened later sees the current object. A writer thus never
// waits for readers, and a reader never waits for anything.
//
// Writers must be serialised by the caller (one mutex of theirs around Publish and Collect).

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace support {

template <class T>
class RetiringPtr {
 public:
  RetiringPtr() = default;
  RetiringPtr(const RetiringPtr&) = delete;
  RetiringPtr& operator=(const RetiringPtr&) = delete;

  // [any-thread, real-time, wait-free] Holds the object current at opening alive until closed.
  class Reader {
   public:
    explicit Reader(const RetiringPtr& p) noexcept : p_(p) {
      p_.readers_.fetch_add(1, std::memory_order_seq_cst);
      object_ = p_.current_.load(std::memory_order_seq_cst);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { p_.readers_.fetch_sub(1, std::memory_order_seq_cst); }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

   private:
    const RetiringPtr& p_;
    T* object_ = nullptr;
  };

  // [writer] The current object (writers need no Reader).
  T* Current() const noexcept { return current_.load(std::memory_order_relaxed); }
  // [writer] The owner of the current object.
  const std::shared_ptr<T>& CurrentOwner() const noexcept { return owner_; }

  // [writer] Makes next current and retires the object it replaces; then collects. Allocates
  // room on the retire list first, so when that fails (std::bad_alloc) nothing has changed.
  void Publish(std::shared_ptr<T> next) {
    if (owner_) retired_.reserve(retired_.size() + 1);
    T* raw = next.get();
    std::shared_ptr<T> previous = std::exchange(owner_, std::move(next));
    current_.store(raw, std::memory_order_seq_cst);
    if (previous) retired_.push_back(std::move(previous));
    Collect();
  }

  // [writer] Frees the retired objects when no reader is open; else keeps them for a later call.
  // Answers whether the retire list is empty afterwards.
  bool Collect() noexcept {
    if (retired_.empty()) return true;
    if (readers_.load(std::memory_order_seq_cst) != 0) return false;
    retired_.clear();
    return true;
  }

  // [writer] The number of objects waiting on the retire list (tests).
  size_t Retired() const noexcept { return retired_.size(); }

 private:
  std::atomic<T*> current_{nullptr};
  mutable std::atomic<uint32_t> readers_{0};
  std::shared_ptr<T> owner_;                 // owns current_
  std::vector<std::shared_ptr<T>> retired_;  // replaced, perhaps still read
};

}  // namespace support
