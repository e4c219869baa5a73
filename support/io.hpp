#pragma once
// Byte readers and writers with the end-of-stream conventions the state formats rely on.
//
// A Read returns how many bytes it placed and, at the end of the data, ErrEOF (possibly together
// with a count above 0). A Write that places fewer bytes than given must report an error; the
// helpers turn a silent short write into ErrShortWrite.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/error.hpp"

namespace support {

// "EOF": the data has ended.
const Error& ErrEOF();
// "unexpected EOF": the data ended inside a value that had to be read whole.
const Error& ErrUnexpectedEOF();
// "short write": a writer took fewer bytes than given and reported no error.
const Error& ErrShortWrite();

struct IOResult {
  size_t n = 0;
  Error err;
};

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to buf.size() bytes into buf.
  virtual IOResult Read(std::span<uint8_t> buf) = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes data; a count below data.size() comes with an error.
  virtual IOResult Write(std::span<const uint8_t> data) = 0;
};

// Fills buf completely: ErrEOF when the data ended before the first byte, ErrUnexpectedEOF when
// it ended later, any other read error unchanged.
IOResult ReadFull(Reader& r, std::span<uint8_t> buf);

// Reads until ErrEOF (which is not an error here) and appends everything to dst.
Error ReadAll(Reader& r, std::vector<uint8_t>& dst);

// Writes data and reports a short write without an error as ErrShortWrite.
Error WriteAll(Writer& w, std::span<const uint8_t> data);

// Reads from a byte range that it does not own.
class BytesReader final : public Reader {
 public:
  explicit BytesReader(std::span<const uint8_t> data) noexcept : data_(data) {}
  IOResult Read(std::span<uint8_t> buf) override;
  // Bytes not read yet.
  size_t Remaining() const noexcept { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Appends everything written to a byte vector.
class BytesWriter final : public Writer {
 public:
  IOResult Write(std::span<const uint8_t> data) override;
  const std::vector<uint8_t>& Bytes() const noexcept { return bytes_; }
  std::vector<uint8_t>& Bytes() noexcept { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads at most limit bytes from another reader, then reports ErrEOF.
class LimitedReader final : public Reader {
 public:
  LimitedReader(Reader& r, uint64_t limit) noexcept : r_(r), left_(limit) {}
  IOResult Read(std::span<uint8_t> buf) override;
  // Bytes that may still be read.
  uint64_t Left() const noexcept { return left_; }

 private:
  Reader& r_;
  uint64_t left_;
};

}  // namespace support
