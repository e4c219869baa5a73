#pragma once
// A fixed-size float buffer that reads as zero and costs only address space until it is used.
//
// Its size comes from the host's block size, which is outside input: a block size of 2^31-1
// asks for 8 GiB. The buffer is an anonymous private mapping without a swap reservation, so the
// kernel hands out a page only when it is first written; an impossible size fails as
// std::bad_alloc instead of filling memory. A small buffer (the sizes hosts really use) is
// populated when it is made, so its first use on the audio thread takes no page fault.

#include <cstddef>
#include <span>

namespace harmel::framework::process {

class ScratchBuffer {
 public:
  ScratchBuffer() noexcept = default;
  // [main-thread] n floats, all 0. Throws std::bad_alloc when they cannot be mapped.
  explicit ScratchBuffer(size_t n);
  ~ScratchBuffer();
  ScratchBuffer(ScratchBuffer&& other) noexcept;
  ScratchBuffer& operator=(ScratchBuffer&& other) noexcept;
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  std::span<float> Span() noexcept { return {data_, size_}; }
  std::span<const float> Span() const noexcept { return {data_, size_}; }
  size_t Size() const noexcept { return size_; }

 private:
  void release() noexcept;

  float* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace harmel::framework::process
