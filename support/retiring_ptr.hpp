#pragma once
// A published object that real-time readers reach through a plain atomic pointer, and that
// writers replace without ever freeing it under a reader.
//
// Readers open a Reader for as long as they use the object: three atomic steps on one counter
// word and one pointer load, no lock, no allocation, no reference count of the object, so a
// reader never waits and never frees anything. Writers own every object they published
// (std::shared_ptr) and keep replaced ones on a retire list.
//
// Freeing is bounded whatever the readers do. The counter word holds an epoch bit and one reader
// count per epoch; a reader joins the count of the epoch it finds. To free what was retired, a
// writer flips the epoch and waits (without blocking: a later Collect looks again) until the
// count of the epoch it left is zero. Readers that open after the flip join the other count, so
// a reader that is always open (one instance processing back to back, or several audio threads
// taking turns) never keeps a retired object alive: only the readers open at the flip do, until
// they close. A new flip starts only after the previous one has drained, which is what makes a
// reader counted in a stale epoch safe (it was counted before that epoch's drain, so the drain
// waited for it).
//
// The reader protocol's operations (the counter steps, the pointer store and load, the flip and
// the drain check) must stay sequentially consistent: the proof that a drained count covers
// every reader of a retired object rests on one total order of all of them. Do not weaken them
// to acquire/release.
//
// Writers must be serialised by the caller (one mutex of theirs around Publish, Collect and
// TakeAll). Publish and Collect hand back what may be freed instead of freeing it, so the caller
// can destroy it after releasing that mutex.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace support {

template <class T>
class RetiringPtr {
 public:
  // Objects a writer may free now; destroying it frees them.
  struct Garbage {
    std::vector<std::shared_ptr<T>> drained;
    std::vector<std::shared_ptr<T>> flipped;
    bool empty() const noexcept { return drained.empty() && flipped.empty(); }
  };

  RetiringPtr() = default;
  RetiringPtr(const RetiringPtr&) = delete;
  RetiringPtr& operator=(const RetiringPtr&) = delete;

  // [any-thread, real-time, wait-free] Holds the object current at opening alive until closed.
  class Reader {
   public:
    explicit Reader(const RetiringPtr& p) noexcept : p_(p) {
      // Joins both counts at once, learning the epoch from the same step, then leaves the other.
      const uint64_t seen = p_.counts_.fetch_add(kBoth, std::memory_order_seq_cst);
      epoch_ = static_cast<unsigned>(seen >> kEpochShift);
      p_.counts_.fetch_sub(countOf(1 - epoch_), std::memory_order_seq_cst);
      object_ = p_.current_.load(std::memory_order_seq_cst);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { p_.counts_.fetch_sub(countOf(epoch_), std::memory_order_seq_cst); }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

   private:
    const RetiringPtr& p_;
    unsigned epoch_ = 0;
    T* object_ = nullptr;
  };

  // [writer] The current object (writers need no Reader).
  T* Current() const noexcept { return current_.load(std::memory_order_seq_cst); }
  // [writer] The owner of the current object.
  const std::shared_ptr<T>& CurrentOwner() const noexcept { return owner_; }

  // [writer] Makes next current and retires the object it replaces; then collects. Allocates
  // room on the retire list first, so when that fails (std::bad_alloc) nothing has changed.
  [[nodiscard]] Garbage Publish(std::shared_ptr<T> next) {
    if (owner_) fresh_.reserve(fresh_.size() + 1);
    T* raw = next.get();
    std::shared_ptr<T> previous = std::exchange(owner_, std::move(next));
    current_.store(raw, std::memory_order_seq_cst);
    if (previous) fresh_.push_back(std::move(previous));
    return Collect();
  }

  // [writer] Hands back every retired object that no reader can hold any more; the rest wait for
  // a later call. Never blocks.
  [[nodiscard]] Garbage Collect() noexcept {
    Garbage g;
    if (flipping_) {
      if (!drained()) return g;
      flipping_ = false;
      g.drained = std::move(draining_);
      draining_.clear();
    }
    if (!fresh_.empty()) {
      draining_ = std::move(fresh_);
      fresh_.clear();
      counts_.fetch_xor(kEpochBit, std::memory_order_seq_cst);
      flipping_ = true;
      if (drained()) {
        flipping_ = false;
        g.flipped = std::move(draining_);
        draining_.clear();
      }
    }
    return g;
  }

  // [writer, no reader may be open] Hands back every retired object (the module's exit).
  [[nodiscard]] Garbage TakeAll() noexcept {
    Garbage g;
    g.drained = std::move(draining_);
    g.flipped = std::move(fresh_);
    draining_.clear();
    fresh_.clear();
    flipping_ = false;
    return g;
  }

  // [writer] The number of objects waiting on the retire list (tests).
  size_t Retired() const noexcept { return draining_.size() + fresh_.size(); }

 private:
  // The counter word: the count of epoch 0 in bits 0 .. 30, of epoch 1 in bits 32 .. 62, the
  // epoch in bit 63.
  static constexpr unsigned kEpochShift = 63;
  static constexpr uint64_t kEpochBit = uint64_t{1} << kEpochShift;
  static constexpr uint64_t countOf(unsigned epoch) noexcept { return uint64_t{1} << (32 * epoch); }
  static constexpr uint64_t kBoth = countOf(0) | countOf(1);
  static constexpr uint64_t kCountMask = 0x7FFFFFFFu;

  // Whether no reader of the epoch before the last flip is open.
  bool drained() const noexcept {
    const uint64_t w = counts_.load(std::memory_order_seq_cst);
    const unsigned left = 1 - static_cast<unsigned>(w >> kEpochShift);
    return ((w >> (32 * left)) & kCountMask) == 0;
  }

  std::atomic<T*> current_{nullptr};
  mutable std::atomic<uint64_t> counts_{0};
  std::shared_ptr<T> owner_;                  // owns current_
  std::vector<std::shared_ptr<T>> fresh_;     // retired since the last flip
  std::vector<std::shared_ptr<T>> draining_;  // retired before the flip in progress
  bool flipping_ = false;                     // a flip waits for its old epoch to drain
};

}  // namespace support
