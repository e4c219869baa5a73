#pragma once
// A growable in-memory IBStream for hosts. No path of the module creates one.
//
// The object's address is its IBStream pointer. Its reference count is atomic; the data
// itself is used by one caller at a time. [any-thread, one call at a time]

#include <atomic>
#include <cstdint>

#include "harmel/include/vst3/bstream.hpp"

namespace harmel::vst3 {

// The largest capacity that growth still doubles (2^40 bytes); past it a write answers
// kOutOfMemory.
inline constexpr int64_t memoryStreamMaxDoubling = int64_t{1} << 40;

struct GoMemoryStream {
  const vst3abi::IBStreamVtbl* lpVtbl;
  uint8_t* data;       // capacity bytes, zero beyond size
  int64_t size;        // end of the written data
  int64_t capacity;
  int64_t pos;         // may lie beyond size after a seek
  std::atomic<uint32_t> refCount;
  int seekable;        // 0: seek and tell answer kNotImplemented
};

// An empty stream with one reference; NULL when it cannot be allocated.
GoMemoryStream* NewGoMemoryStream(bool seekable) noexcept;
// Drops one reference (freeing the stream at 0) and answers the new count; 0 for NULL.
uint32_t GoMemoryStreamRelease(GoMemoryStream* s) noexcept;
// Writes numBytes at the current position, as the IBStream write slot does.
vst3abi::tresult GoMemoryStreamWrite(GoMemoryStream* s, const void* buffer, int32_t numBytes) noexcept;

}  // namespace harmel::vst3
