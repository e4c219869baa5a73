#pragma once
// Access to a host IBStream: read, write, seek, tell and read-everything with a size cap.
//
// The wrapper holds only the host's pointer (no reference is added or dropped) and takes no
// lock; a stream is used by one host call at a time. [any-thread: the host call that
// handed the stream over]

#include <cstdint>
#include <span>
#include <vector>

#include "harmel/include/vst3/bstream.hpp"
#include "harmel/pkg/vst3/error.hpp"
#include "support/error.hpp"

namespace harmel::vst3 {

// The most ReadAll answers (256 MiB); a longer stream is "invalid length".
inline constexpr int64_t maxReadAllSize = 0x10000000;
// The piece size of ReadAll's fallback when the stream cannot tell its length.
inline constexpr int32_t readAllChunkSize = 4096;

// A count and an error; a short write reports both.
struct IOResult {
  int32_t n = 0;
  support::Error err;
};

class StreamWrapper {
 public:
  StreamWrapper() noexcept = default;
  explicit StreamWrapper(vst3abi::IBStream* stream) noexcept : stream(stream) {}

  // Reads up to min(buffer size, 2^31-1) bytes. Fewer bytes than asked is no error; a host that
  // reports a negative count or more than it was asked for is "invalid length".
  IOResult Read(std::span<uint8_t> buffer) const;
  // Writes up to 2^31-1 bytes; a host that takes a different count is "short write" (with that
  // count).
  IOResult Write(std::span<const uint8_t> buffer) const;
  // Moves to pos relative to mode (vst3abi::kIBSeekSet, kIBSeekCur, kIBSeekEnd); answers the new
  // position.
  support::Result<int64_t> Seek(int64_t pos, int32_t mode) const;
  // The current position.
  support::Result<int64_t> Tell() const;
  // Everything from the current position to the end, at most maxReadAllSize bytes. A stream that
  // cannot tell or seek is read in pieces until a short piece.
  support::Result<std::vector<uint8_t>> ReadAll() const;

  // The host's stream; NULL (or a stream without a usable table) answers "nil stream" to
  // every call.
  vst3abi::IBStream* stream = nullptr;
};

}  // namespace harmel::vst3
