/*
 * Exercises the stream helpers against readers and writers that behave awkwardly: data in small
 * chunks, EOF arriving with the last bytes, and writes that fall short with or without an error.
 */
#include "support/io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace support {
namespace {

// Hands out at most `chunk` bytes per call and returns EOF together with the last bytes.
class ChunkReader final : public Reader {
 public:
  ChunkReader(std::vector<uint8_t> data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  IOResult Read(std::span<uint8_t> buf) override {
    // Also limited by what is left, so a call after the end returns 0 bytes with EOF again.
    size_t n = std::min({buf.size(), chunk_, data_.size() - pos_});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
    pos_ += n;
    return {n, pos_ == data_.size() ? ErrEOF() : Error()};
  }

 private:
  std::vector<uint8_t> data_;
  size_t chunk_;
  size_t pos_ = 0;
};

// Stores nothing and merely claims to have taken up to accept bytes. With the default empty error
// this is a silent short write.
class FailingWriter final : public Writer {
 public:
  explicit FailingWriter(size_t accept, Error err = Error()) : accept_(accept), err_(err) {}
  IOResult Write(std::span<const uint8_t> data) override {
    return {std::min(accept_, data.size()), err_};
  }

 private:
  size_t accept_;
  Error err_;
};

TEST(IOTest, ReadFullReportsWhereTheDataEnded) {
  uint8_t buf[4];
  BytesReader empty({});
  EXPECT_TRUE(Is(ReadFull(empty, buf).err, ErrEOF()));

  const uint8_t two[] = {1, 2};
  BytesReader shortData(two);
  IOResult res = ReadFull(shortData, buf);
  EXPECT_EQ(res.n, 2u);
  EXPECT_TRUE(Is(res.err, ErrUnexpectedEOF()));
  EXPECT_EQ(res.err.Message(), "unexpected EOF");

  // Bytes that arrive together with EOF still complete the buffer.
  ChunkReader exact({1, 2, 3, 4}, 3);
  // The first read gives 3 bytes and no error, the second gives the last byte with EOF; the full
  // buffer wins over the EOF.
  res = ReadFull(exact, buf);
  EXPECT_EQ(res.n, 4u);
  EXPECT_TRUE(res.err.ok());
  EXPECT_EQ(buf[3], 4);
}

TEST(IOTest, ReadAllAndLimitedReader) {
  std::vector<uint8_t> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  ChunkReader src(data, 777);
  // Eleven chunks of 777 make 8547 bytes, so the limit cuts the twelfth read to 453. The next read
  // gets EOF from the limiter without touching src.
  LimitedReader lim(src, 9000);
  std::vector<uint8_t> got;
  ASSERT_TRUE(ReadAll(lim, got).ok());
  EXPECT_EQ(got, std::vector<uint8_t>(data.begin(), data.begin() + 9000));
  EXPECT_EQ(lim.Left(), 0u);
  // The rest is still in the underlying reader.
  got.clear();
  ASSERT_TRUE(ReadAll(src, got).ok());
  // Had the limiter read ahead, fewer than 10000 - 9000 bytes would remain here.
  EXPECT_EQ(got.size(), 1000u);
}

TEST(IOTest, WriteAllTurnsSilentShortWritesIntoErrors) {
  const uint8_t data[] = {1, 2, 3};
  BytesWriter w;
  ASSERT_TRUE(WriteAll(w, data).ok());
  EXPECT_EQ(w.Bytes().size(), 3u);

  FailingWriter shortWriter(2);
  Error err = WriteAll(shortWriter, data);
  EXPECT_TRUE(Is(err, ErrShortWrite()));
  EXPECT_EQ(err.Message(), "short write");

  Error boom = New("boom");
  FailingWriter failing(1, boom);
  // The count is short as well, 1 of 3, but the writer's own error takes precedence and comes back
  // unwrapped.
  EXPECT_TRUE(WriteAll(failing, data).SameAs(boom));
}

}  // namespace
}  // namespace support
