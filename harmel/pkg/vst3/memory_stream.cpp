/*
 * Implements the IBStream function table over one heap buffer. Table slots receive the interface
 * pointer, turn it back into the stream and work on its shared position, size and capacity. Writes
 * grow the buffer on demand, reads stop at the written size, and the last release frees
 * everything.
 */
#include "harmel/pkg/vst3/memory_stream.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace harmel::vst3 {
namespace {

using vst3abi::IBStream;
using vst3abi::tresult;

// Works because the table pointer is the first member. NULL stays NULL, which the release and
// write slots rely on.
GoMemoryStream* self(IBStream* s) noexcept { return reinterpret_cast<GoMemoryStream*>(s); }

// Makes room for the end position need (> capacity): from 64 (or the capacity) doubling until
// it suffices. Bytes from the old size up are zero afterwards.
tresult grow(GoMemoryStream* m, int64_t need) noexcept {
  // For example, an empty stream that needs 200 bytes goes 64, 128, 256.
  int64_t cap = m->capacity > 0 ? m->capacity : 64;
  while (cap < need) {
    if (cap > memoryStreamMaxDoubling) return vst3abi::kOutOfMemory;
    cap *= 2;
  }
  // The result goes to a local first: when realloc fails, the old block is still valid and m still
  // owns it.
  auto* data = static_cast<uint8_t*>(std::realloc(m->data, static_cast<size_t>(cap)));
  if (data == nullptr) return vst3abi::kOutOfMemory;
  // realloc leaves the added bytes unset, and a later write may skip over them.
  std::memset(data + m->size, 0, static_cast<size_t>(cap - m->size));
  m->data = data;
  m->capacity = cap;
  return vst3abi::kResultOk;
}

// A failed write leaves position, size, contents and the written count as they were.
tresult memoryStream_write(GoMemoryStream* m, const void* buffer, int32_t numBytes,
                           int32_t* numBytesWritten) noexcept {
  if (m == nullptr || numBytes < 0 || (buffer == nullptr && numBytes > 0)) return vst3abi::kInvalidArgument;
  int64_t end = 0;
  // A position sought far out may leave no room for the end in 64 bits: no buffer can hold it.
  if (__builtin_add_overflow(m->pos, int64_t{numBytes}, &end)) return vst3abi::kOutOfMemory;
  // After a seek past the end, the gap becomes part of the data: with size 10 and position 100,
  // writing 4 bytes gives end 104, and bytes 10 to 99 read as zero.
  if (end > m->capacity) {
    if (const tresult r = grow(m, end); r != vst3abi::kResultOk) return r;
  }
  // An empty stream has no buffer yet, so a write of 0 bytes must not reach memcpy.
  if (numBytes > 0) std::memcpy(m->data + m->pos, buffer, static_cast<size_t>(numBytes));
  m->pos = end;
  // Overwriting earlier bytes must not shorten the stream.
  m->size = std::max(m->size, end);
  if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
  return vst3abi::kResultOk;
}

tresult memoryStream_queryInterface(IBStream* s, const vst3abi::TUID iid, void** obj) noexcept {
  if (s == nullptr || obj == nullptr || iid == nullptr) return vst3abi::kInvalidArgument;
  if (vst3abi::TUIDEquals(iid, vst3abi::IBStream_iid) || vst3abi::TUIDEquals(iid, vst3abi::FUnknown_iid)) {
    // The new reference belongs to the caller, who must release it.
    self(s)->refCount.fetch_add(1, std::memory_order_relaxed);
    *obj = s;
    return vst3abi::kResultOk;
  }
  *obj = nullptr;
  return vst3abi::kNoInterface;
}

uint32_t memoryStream_addRef(IBStream* s) noexcept {
  if (s == nullptr) return 0;
  return self(s)->refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t memoryStream_release(IBStream* s) noexcept { return GoMemoryStreamRelease(self(s)); }

tresult memoryStream_read(IBStream* s, void* buffer, int32_t numBytes, int32_t* numBytesRead) noexcept {
  if (s == nullptr || numBytes < 0 || (buffer == nullptr && numBytes > 0)) return vst3abi::kInvalidArgument;
  GoMemoryStream* m = self(s);
  // With size 10 and position 8, a request for 4 bytes gives 2; at position 15 the difference is
  // negative and becomes 0. Both still answer kResultOk, so callers must check the count.
  const int64_t n = std::min<int64_t>(numBytes, std::max<int64_t>(m->size - m->pos, 0));
  if (n > 0) std::memcpy(buffer, m->data + m->pos, static_cast<size_t>(n));
  m->pos += n;
  if (numBytesRead != nullptr) *numBytesRead = static_cast<int32_t>(n);
  return vst3abi::kResultOk;
}

tresult memoryStream_writeSlot(IBStream* s, void* buffer, int32_t numBytes, int32_t* numBytesWritten) noexcept {
  return memoryStream_write(self(s), buffer, numBytes, numBytesWritten);
}

tresult memoryStream_seek(IBStream* s, int64_t pos, int32_t mode, int64_t* result) noexcept {
  if (s == nullptr) return vst3abi::kInvalidArgument;
  GoMemoryStream* m = self(s);
  if (m->seekable == 0) return vst3abi::kNotImplemented;
  int64_t base = 0;
  switch (mode) {
    case vst3abi::kIBSeekSet: base = 0; break;
    case vst3abi::kIBSeekCur: base = m->pos; break;
    case vst3abi::kIBSeekEnd: base = m->size; break;
    default: return vst3abi::kInvalidArgument;
  }
  int64_t next = 0;
  // A target past the end is allowed, one before the start is not; on refusal the position stays
  // put.
  if (__builtin_add_overflow(base, pos, &next) || next < 0) return vst3abi::kInvalidArgument;
  m->pos = next;
  if (result != nullptr) *result = next;
  return vst3abi::kResultOk;
}

tresult memoryStream_tell(IBStream* s, int64_t* pos) noexcept {
  if (s == nullptr || pos == nullptr) return vst3abi::kInvalidArgument;
  GoMemoryStream* m = self(s);
  if (m->seekable == 0) return vst3abi::kNotImplemented;
  *pos = m->pos;
  return vst3abi::kResultOk;
}

// Entries are matched by position. Read and write have the same signature, so swapping them would
// still compile.
constexpr vst3abi::IBStreamVtbl memoryStreamVtbl = {
    memoryStream_queryInterface, memoryStream_addRef, memoryStream_release, memoryStream_read,
    memoryStream_writeSlot,      memoryStream_seek,   memoryStream_tell,
};

}  // namespace

GoMemoryStream* NewGoMemoryStream(bool seekable) noexcept {
  auto* m = new (std::nothrow) GoMemoryStream{&memoryStreamVtbl, nullptr, 0, 0, 0, {1}, seekable ? 1 : 0};
  return m;
}

uint32_t GoMemoryStreamRelease(GoMemoryStream* s) noexcept {
  if (s == nullptr) return 0;
  // Acquire-release order lets the thread that reaches 0 see the other holders' writes before it
  // frees.
  const uint32_t left = s->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // The buffer came from realloc and the object from new, so each needs its own way of freeing.
    std::free(s->data);
    delete s;
  }
  return left;
}

vst3abi::tresult GoMemoryStreamWrite(GoMemoryStream* s, const void* buffer, int32_t numBytes) noexcept {
  return memoryStream_write(s, buffer, numBytes, nullptr);
}

}  // namespace harmel::vst3
