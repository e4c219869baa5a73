#pragma once
// The 384-point codelets' 128-point sub-transform twiddle tables: the packed tables of the radix-4
// AVX2 transform for 128 points (three rows each for the 16- and 64-point stages, the radix-2
// stage's 64 entries, eight zeros), forward and inverse, in both precisions.

#include <array>
#include <cstddef>
#include <mutex>
#include <new>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::kernels {

// 132 entries each once the kernel tables are built; empty before.
extern std::span<const fftypes::Complex64> dit384Sub128FwdTwiddleC64;
extern std::span<const fftypes::Complex64> dit384Sub128InvTwiddleC64;
extern std::span<const fftypes::Complex128> dit384Sub128FwdTwiddleC128;
extern std::span<const fftypes::Complex128> dit384Sub128InvTwiddleC128;

// A zero-filled table of 132 entries filled by the radix-4 AVX2 preparation for 128 points.
std::array<fftypes::Complex64, 132> newDIT384Sub128TwiddleC64(bool inverse) noexcept;
std::array<fftypes::Complex128, 132> newDIT384Sub128TwiddleC128(bool inverse) noexcept;

// Builds the four tables in the order forward, inverse single precision, then double; part of the
// kernel tables' build. [main-thread & loading]
void initDIT384Sub128Twiddles() noexcept;

}  // namespace ostrel::fft::kernels

namespace ostrel::fft::kernels {

// 384-point codelets by 3 x 128: radix-3 step and twiddles over the whole array, three 128-point
// transforms. work is scratch's first 384 elements (the forward copies src there unless scratch
// starts at src); the two intermediate arrays come from pools. With AVX2 and FMA the vector helpers
// and the radix-4 AVX2 transform run; otherwise the same steps in portable code (the 128-point
// parts by the radix-4-then-2 codelets). dst may be src; scratch may be src.
bool forwardDIT384MixedComplex64(std::span<fftypes::Complex64> dst,
                                 std::span<const fftypes::Complex64> src,
                                 std::span<const fftypes::Complex64> twiddle,
                                 std::span<fftypes::Complex64> scratch) noexcept;
bool inverseDIT384MixedComplex64(std::span<fftypes::Complex64> dst,
                                 std::span<const fftypes::Complex64> src,
                                 std::span<const fftypes::Complex64> twiddle,
                                 std::span<fftypes::Complex64> scratch) noexcept;
bool forwardDIT384MixedComplex128(std::span<fftypes::Complex128> dst,
                                  std::span<const fftypes::Complex128> src,
                                  std::span<const fftypes::Complex128> twiddle,
                                  std::span<fftypes::Complex128> scratch) noexcept;
bool inverseDIT384MixedComplex128(std::span<fftypes::Complex128> dst,
                                  std::span<const fftypes::Complex128> src,
                                  std::span<const fftypes::Complex128> twiddle,
                                  std::span<fftypes::Complex128> scratch) noexcept;

namespace detail {

// A pool of zero-filled arrays of N elements: a locked free list; a lease gives its array back when
// it ends, whatever way the call leaves. Arrays are made on demand and kept for reuse.
template <class C, std::size_t N>
class BufferPool {
  struct Node {
    std::array<C, N> data{};
    Node* next = nullptr;
  };

 public:
  class Lease {
   public:
    Lease(BufferPool* pool, Node* node) noexcept : pool_(pool), node_(node) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (node_ != nullptr) pool_->giveBack(node_);
    }
    // Empty when no array could be made.
    std::span<C> view() noexcept {
      return node_ != nullptr ? std::span<C>(node_->data) : std::span<C>();
    }

   private:
    BufferPool* pool_;
    Node* node_;
  };

  constexpr BufferPool() = default;
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;
  ~BufferPool() {
    while (free_ != nullptr) {
      Node* n = free_;
      free_ = n->next;
      delete n;
    }
  }

  Lease take() noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (free_ != nullptr) {
        Node* n = free_;
        free_ = n->next;
        return Lease(this, n);
      }
    }
    return Lease(this, new (std::nothrow) Node());
  }

  // Arrays held idle (for tests).
  std::size_t idle() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t k = 0;
    for (Node* n = free_; n != nullptr; n = n->next) ++k;
    return k;
  }

 private:
  void giveBack(Node* n) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    n->next = free_;
    free_ = n;
  }

  std::mutex mutex_;
  Node* free_ = nullptr;
};

}  // namespace detail

// Kept for the life of the process (never destroyed): a codelet may still hold a lease while the
// process exits.
extern detail::BufferPool<fftypes::Complex64, 384>& dit384OutPoolC64;
extern detail::BufferPool<fftypes::Complex64, 128>& dit384SubScratchPoolC64;
extern detail::BufferPool<fftypes::Complex128, 384>& dit384OutPoolC128;
extern detail::BufferPool<fftypes::Complex128, 128>& dit384SubScratchPoolC128;

}  // namespace ostrel::fft::kernels
