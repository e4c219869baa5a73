/*
 * Owns one memory mapping per non-empty buffer. data_ is null exactly when size_ is 0, and moves,
 * assignment and release change both together, because munmap needs the length that was mapped.
 */
#include "harmel/pkg/framework/process/scratch_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace harmel::framework::process {

namespace {
// Buffers up to this size are faulted in when made (256 Ki samples, far above usual blocks).
constexpr size_t kPopulateBytes = size_t{1} << 20;
}  // namespace

ScratchBuffer::ScratchBuffer(size_t n) {
  if (n == 0) return;
  // Without this check the byte count could wrap: with a 64-bit size_t, n = 2^62 would give 0
  // bytes.
  if (n > SIZE_MAX / sizeof(float)) throw std::bad_alloc();
  const size_t bytes = n * sizeof(float);
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (bytes <= kPopulateBytes) flags |= MAP_POPULATE;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<float*>(p);
  size_ = n;
}

ScratchBuffer::~ScratchBuffer() { release(); }

ScratchBuffer::ScratchBuffer(ScratchBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ScratchBuffer& ScratchBuffer::operator=(ScratchBuffer&& other) noexcept {
  if (this != &other) {
    // The old mapping goes first; overwriting data_ before this would leak it.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void ScratchBuffer::release() noexcept {
  if (data_ != nullptr) ::munmap(data_, size_ * sizeof(float));
  data_ = nullptr;
  size_ = 0;
}

}  // namespace harmel::framework::process
