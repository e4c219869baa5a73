/*
 * Implements the read and write helpers and the in-memory and limiting streams. The helpers clamp
 * the counts a Reader reports, take in the bytes before looking at the error, and treat a read
 * without progress as a failure so that their loops end.
 */
#include "support/io.hpp"

#include <algorithm>
#include <cstring>

namespace support {

// Built on first use, so it is ready even during another unit's static initialisation; each call
// returns the same object, which keeps identity comparison working.
const Error& ErrEOF() {
  static const Error err = New("EOF");
  return err;
}

const Error& ErrUnexpectedEOF() {
  static const Error err = New("unexpected EOF");
  return err;
}

const Error& ErrShortWrite() {
  static const Error err = New("short write");
  return err;
}

IOResult ReadFull(Reader& r, std::span<uint8_t> buf) {
  size_t got = 0;
  while (got < buf.size()) {
    IOResult res = r.Read(buf.subspan(got));
    got += std::min(res.n, buf.size() - got);
    if (got == buf.size()) break;  // a final chunk may come with EOF: the buffer is full anyway
    if (res.err) {
      if (Is(res.err, ErrEOF())) return {got, got == 0 ? ErrEOF() : ErrUnexpectedEOF()};
      return {got, res.err};
    }
    if (res.n == 0) {
      // A reader that makes no progress without an error would spin forever.
      return {got, ErrUnexpectedEOF()};
    }
  }
  return {got, Error()};
}

Error ReadAll(Reader& r, std::vector<uint8_t>& dst) {
  uint8_t chunk[4096];
  for (;;) {
    IOResult res = r.Read(chunk);
    size_t n = std::min(res.n, sizeof chunk);
    dst.insert(dst.end(), chunk, chunk + n);
    // The bytes are already in dst here, because the last ones may arrive with EOF; after a
    // failure dst keeps what was read.
    if (res.err) return Is(res.err, ErrEOF()) ? Error() : res.err;
    if (n == 0) return ErrUnexpectedEOF();
  }
}

Error WriteAll(Writer& w, std::span<const uint8_t> data) {
  IOResult res = w.Write(data);
  if (res.err) return res.err;
  if (res.n < data.size()) return ErrShortWrite();
  return Error();
}

IOResult BytesReader::Read(std::span<uint8_t> buf) {
  // An empty request is not the end of the data, even when nothing remains.
  if (buf.empty()) return {0, Error()};
  if (pos_ >= data_.size()) return {0, ErrEOF()};
  size_t n = std::min(buf.size(), data_.size() - pos_);
  std::memcpy(buf.data(), data_.data() + pos_, n);
  pos_ += n;
  return {n, Error()};
}

IOResult BytesWriter::Write(std::span<const uint8_t> data) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return {data.size(), Error()};
}

IOResult LimitedReader::Read(std::span<uint8_t> buf) {
  if (left_ == 0) return {0, ErrEOF()};
  if (buf.size() > left_) buf = buf.first(static_cast<size_t>(left_));
  IOResult res = r_.Read(buf);
  // Without this clamp, an overstated count would make the unsigned left_ wrap around to a huge
  // limit.
  res.n = std::min(res.n, buf.size());
  left_ -= res.n;
  return res;
}

}  // namespace support
