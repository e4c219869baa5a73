#pragma once
// IBStream: the byte stream a host hands over for state and program data.

#include <cstddef>

#include "harmel/include/vst3/funknown.hpp"

namespace harmel::vst3abi {

inline constexpr TUID IBStream_iid = HARMEL_VST3_TUID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// Seek modes.
inline constexpr int32_t kIBSeekSet = 0;  // from the start
inline constexpr int32_t kIBSeekCur = 1;  // from the current position
inline constexpr int32_t kIBSeekEnd = 2;  // from the end

// A stream is used only during the call that handed it over, on that call's thread.
struct IBStream;
struct IBStreamVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IBStream* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IBStream* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IBStream* self);
  // Reads up to numBytes into buffer; *numBytesRead (may be NULL) gets the count. [any-thread]
  tresult (*read)(IBStream* self, void* buffer, int32_t numBytes, int32_t* numBytesRead);
  // Writes numBytes from buffer; *numBytesWritten (may be NULL) gets the count. [any-thread]
  tresult (*write)(IBStream* self, void* buffer, int32_t numBytes, int32_t* numBytesWritten);
  // Moves to pos relative to mode (kIBSeek*); *result (may be NULL) gets the new position. [any-thread]
  tresult (*seek)(IBStream* self, int64_t pos, int32_t mode, int64_t* result);
  // *pos gets the current position. [any-thread]
  tresult (*tell)(IBStream* self, int64_t* pos);
};
struct IBStream {
  const IBStreamVtbl* lpVtbl;
};
static_assert(sizeof(IBStreamVtbl) == 7 * sizeof(void*));
static_assert(offsetof(IBStreamVtbl, read) == 24);
static_assert(offsetof(IBStreamVtbl, tell) == 48);

}  // namespace harmel::vst3abi
