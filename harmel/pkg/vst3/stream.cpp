/*
 * Wraps calls through a host's stream table and turns their results into counts, positions or
 * errors. The single-call methods check the table and the slot they need before calling, and map a
 * result other than kResultOk to an error naming the operation. ReadAll is built on them: it
 * measures the rest with Tell and Seek and reads that much, or collects chunks when measuring or
 * seeking back fails. The position belongs to the host, so one call's movement is what the next
 * one starts from.
 */
#include "harmel/pkg/vst3/stream.hpp"

#include <algorithm>
#include <limits>

namespace harmel::vst3 {
namespace {

// The host's slots count in int32_t, so a longer span is cut to this length and the caller has to
// loop for the rest.
constexpr int64_t kMaxCall = std::numeric_limits<int32_t>::max();

// The host's table, or NULL when there is no stream or no table to call through.
const vst3abi::IBStreamVtbl* table(vst3abi::IBStream* s) noexcept {
  return s != nullptr ? s->lpVtbl : nullptr;
}

}  // namespace

IOResult StreamWrapper::Read(std::span<uint8_t> buffer) const {
  const vst3abi::IBStreamVtbl* t = table(stream);
  if (t == nullptr || t->read == nullptr) return {0, NewError(ErrNilStream)};
  // Comes after the slot check, so an empty buffer on a nil stream is still an error.
  if (buffer.empty()) return {};
  const auto n = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), kMaxCall));
  int32_t got = 0;
  const vst3abi::tresult r = t->read(stream, buffer.data(), n, &got);
  if (r != vst3abi::kResultOk) return {0, NewStreamError("read", r)};
  // A count outside 0..n would make callers index past what the host really filled.
  if (got < 0 || got > n) return {0, NewError(ErrInvalidLength)};
  return {got, {}};
}

IOResult StreamWrapper::Write(std::span<const uint8_t> buffer) const {
  const vst3abi::IBStreamVtbl* t = table(stream);
  if (t == nullptr || t->write == nullptr) return {0, NewError(ErrNilStream)};
  if (buffer.empty()) return {};
  const auto n = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), kMaxCall));
  int32_t put = 0;
  // The published slot takes a non-const pointer; the host only reads from it.
  const vst3abi::tresult r = t->write(stream, const_cast<uint8_t*>(buffer.data()), n, &put);
  if (r != vst3abi::kResultOk) return {0, NewStreamError("write", r)};
  // Compared with the clipped n, not buffer.size(), so a full first part of an oversized span
  // counts as success.
  if (put != n) return {put, NewError(ErrShortWrite)};
  return {n, {}};
}

support::Result<int64_t> StreamWrapper::Seek(int64_t pos, int32_t mode) const {
  const vst3abi::IBStreamVtbl* t = table(stream);
  if (t == nullptr || t->seek == nullptr) return NewError(ErrNilStream);
  int64_t result = 0;
  const vst3abi::tresult r = t->seek(stream, pos, mode, &result);
  if (r != vst3abi::kResultOk) return NewStreamError("seek", r);
  return result;
}

support::Result<int64_t> StreamWrapper::Tell() const {
  const vst3abi::IBStreamVtbl* t = table(stream);
  if (t == nullptr || t->tell == nullptr) return NewError(ErrNilStream);
  int64_t pos = 0;
  const vst3abi::tresult r = t->tell(stream, &pos);
  if (r != vst3abi::kResultOk) return NewStreamError("tell", r);
  return pos;
}

support::Result<std::vector<uint8_t>> StreamWrapper::ReadAll() const {
  if (table(stream) == nullptr) return NewError(ErrNilStream);

  // Length known: seek to the end and back, then read exactly that much.
  const support::Result<int64_t> start = Tell();
  // If Tell fails, no seek is tried and the chunk loop starts from the untouched position.
  const support::Result<int64_t> end = start.ok() ? Seek(0, vst3abi::kIBSeekEnd) : start;
  if (end.ok()) {
    int64_t length = 0;
    if (__builtin_sub_overflow(*end, *start, &length)) return NewError(ErrInvalidLength);
    // Nothing is left at the end or beyond it: start 115 and end 15 give -100. Measuring moved the
    // stream, so it is put back first.
    if (length <= 0) {
      const support::Result<int64_t> back = Seek(*start, vst3abi::kIBSeekSet);
      if (!back.ok()) return back.error();
      return std::vector<uint8_t>();
    }
    // Checked before allocating, so an overlong claim costs no memory.
    if (length > maxReadAllSize) return NewError(ErrInvalidLength);
    if (Seek(*start, vst3abi::kIBSeekSet).ok()) {
      std::vector<uint8_t> data(static_cast<size_t>(length));
      size_t total = 0;
      while (total < data.size()) {
        // Hosts may deliver less per call: 26 bytes at 7 a time arrive as 7, 7, 7 and 5. Read
        // refuses counts above the remaining span, so total cannot pass the end.
        const IOResult got = Read(std::span<uint8_t>(data).subspan(total));
        if (got.err) return got.err;
        if (got.n == 0) break;
        total += static_cast<size_t>(got.n);
      }
      // Drops the unfilled tail when the host ran dry early.
      data.resize(total);
      return data;
    }
    // The seek back failed: read in pieces from wherever the stream stands.
  }

  std::vector<uint8_t> data;
  uint8_t chunk[readAllChunkSize];
  for (;;) {
    const IOResult got = Read(chunk);
    if (got.err) return got.err;
    if (got.n == 0) break;
    if (static_cast<int64_t>(data.size()) + got.n > maxReadAllSize) return NewError(ErrInvalidLength);
    data.insert(data.end(), chunk, chunk + got.n);
    // A short piece counts as the end. Data that is an exact multiple of the chunk size takes one
    // more read, which answers 0.
    if (got.n < readAllChunkSize) break;
  }
  return data;
}

}  // namespace harmel::vst3
