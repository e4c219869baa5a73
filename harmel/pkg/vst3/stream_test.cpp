/*
 * Runs StreamWrapper against a scripted host stream. FakeStream's static functions sit behind a
 * real vtable, cast the IBStream pointer back to the fake and obey the knobs a test has set, while
 * recording the position, the number of reads and the bytes written. Tests set knobs, call the
 * wrapper, then check its answer and often the fake's state too. ReadAll is led down both of its
 * roads, the measured one and the chunked one, up to the size cap.
 */
#include "harmel/pkg/vst3/stream.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numeric>

namespace harmel::vst3 {
namespace {

using vst3abi::IBStream;
using vst3abi::tresult;

// A host stream over data, with knobs for the ways hosts misbehave. Bytes past data (up to
// size) read as whatever the buffer held, so very long streams need no storage.
struct FakeStream {
  // Must stay the first member, because of() casts the IBStream pointer straight back to
  // FakeStream.
  IBStream base;
  std::vector<uint8_t> data;
  // Separate from data.size(), so a test can claim 256 MiB while data stays empty.
  int64_t size = 0;
  int64_t pos = 0;
  int32_t maxRead = std::numeric_limits<int32_t>::max();  // short reads
  int32_t overReport = 0;     // added to the count a read reports
  bool endless = false;       // every read fills the whole buffer
  int32_t writeReport = -1;   // >= 0: the count a write reports
  // Zero lets a call proceed; another value is returned before the position or any output changes.
  // seekSetResult affects only kIBSeekSet, so a seek to the end can succeed while the way back
  // fails.
  tresult readResult = 0, writeResult = 0, seekResult = 0, seekSetResult = 0, tellResult = 0;
  int reads = 0;
  std::vector<uint8_t> written;

  FakeStream();
  explicit FakeStream(size_t n) : FakeStream() {
    data.resize(n);
    // Byte i holds i modulo 256, the same pattern Iota builds for the expected values.
    std::iota(data.begin(), data.end(), uint8_t{0});
    size = static_cast<int64_t>(n);
  }
  IBStream* stream() { return &base; }
  static FakeStream* of(IBStream* s) { return reinterpret_cast<FakeStream*>(s); }

  static tresult queryInterface(IBStream*, const vst3abi::TUID, void**) { return vst3abi::kNoInterface; }
  // A constant is enough, since the wrapper neither adds nor drops references and the fake belongs
  // to the test.
  static uint32_t addRef(IBStream*) { return 1; }
  static uint32_t release(IBStream*) { return 1; }
  static tresult read(IBStream* s, void* buffer, int32_t n, int32_t* got) {
    FakeStream* f = of(s);
    ++f->reads;
    if (f->readResult != 0) return f->readResult;
    // The smallest of the request, maxRead and what is left, but never below 0 when pos is past
    // the end. With size 30, pos 4, maxRead 7 and a request of 26, k is 7.
    int64_t k = f->endless ? n : std::max<int64_t>(0, std::min<int64_t>({n, f->maxRead, f->size - f->pos}));
    // Stops at the end of data; bytes between there and size are counted in k but leave the buffer
    // untouched.
    for (int64_t i = 0; i < k && f->pos + i < static_cast<int64_t>(f->data.size()); ++i) {
      static_cast<uint8_t*>(buffer)[i] = f->data[static_cast<size_t>(f->pos + i)];
    }
    if (!f->endless) f->pos += k;
    *got = static_cast<int32_t>(k) + f->overReport;
    return 0;
  }
  static tresult write(IBStream* s, void* buffer, int32_t n, int32_t* put) {
    FakeStream* f = of(s);
    if (f->writeResult != 0) return f->writeResult;
    // k bytes are copied from the buffer below, so writeReport must not exceed the length a test
    // writes.
    const int32_t k = f->writeReport >= 0 ? f->writeReport : n;
    f->written.insert(f->written.end(), static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + k);
    *put = k;
    return 0;
  }
  static tresult seek(IBStream* s, int64_t pos, int32_t mode, int64_t* result) {
    FakeStream* f = of(s);
    if (f->seekResult != 0) return f->seekResult;
    if (mode == vst3abi::kIBSeekSet && f->seekSetResult != 0) return f->seekSetResult;
    // The offset is added to the old position, the size or 0, depending on mode, with no range
    // check.
    f->pos = pos + (mode == vst3abi::kIBSeekCur ? f->pos : mode == vst3abi::kIBSeekEnd ? f->size : 0);
    if (result != nullptr) *result = f->pos;
    return 0;
  }
  static tresult tell(IBStream* s, int64_t* pos) {
    FakeStream* f = of(s);
    if (f->tellResult != 0) return f->tellResult;
    *pos = f->pos;
    return 0;
  }
  static constexpr vst3abi::IBStreamVtbl vtbl = {queryInterface, addRef, release, read, write, seek, tell};
};
// The fakes share one static table and differ only in their fields.
FakeStream::FakeStream() : base{&vtbl} {}

// Covers from up to but not including to, wrapping at 256 through the cast.
std::vector<uint8_t> Iota(size_t from, size_t to) {
  std::vector<uint8_t> v;
  for (size_t i = from; i < to; ++i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

TEST(StreamWrapper, EveryCallWithoutAUsableStreamIsNilStream) {
  IBStream noTable{nullptr};
  // A null stream and a stream with a null table must give the same answer.
  for (IBStream* s : {static_cast<IBStream*>(nullptr), &noTable}) {
    const StreamWrapper w(s);
    uint8_t buf[4];
    EXPECT_TRUE(support::Is(w.Read(buf).err, NewError(ErrNilStream)));
    EXPECT_TRUE(support::Is(w.Write(buf).err, NewError(ErrNilStream)));
    EXPECT_TRUE(support::Is(w.Seek(0, 0).error(), NewError(ErrNilStream)));
    EXPECT_TRUE(support::Is(w.Tell().error(), NewError(ErrNilStream)));
    EXPECT_TRUE(support::Is(w.ReadAll().error(), NewError(ErrNilStream)));
  }
}

TEST(StreamWrapper, ReadPassesShortReadsAndRejectsImpossibleCounts) {
  FakeStream f(10);
  f.maxRead = 3;
  const StreamWrapper w(f.stream());
  uint8_t buf[8] = {};
  IOResult r = w.Read(std::span<uint8_t>(buf, 0));
  EXPECT_EQ(r.n, 0);
  EXPECT_TRUE(r.err.ok());
  EXPECT_EQ(f.reads, 0) << "an empty read must not reach the host";

  r = w.Read(buf);
  EXPECT_EQ(r.n, 3);
  EXPECT_TRUE(r.err.ok());
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), Iota(0, 3));

  // The knob changes only the reported count. This read moves the fake from 3 to 6 and the next
  // from 6 to 9, so both still deliver 3 of the 10 bytes.
  f.overReport = 6;  // 3 read, 9 reported: more than the 8 asked for
  EXPECT_EQ(w.Read(buf).err.Message(), "invalid length");
  f.overReport = -4;  // 3 read, -1 reported
  EXPECT_EQ(w.Read(buf).err.Message(), "invalid length");

  f.readResult = 4;
  const support::Error err = w.Read(buf).err;
  EXPECT_EQ(err.Message(), "vst3: stream read failed with tresult 0x00000004");
  // Callers can recognize the kind of failure without parsing the message, which carries the
  // host's code.
  EXPECT_TRUE(support::Is(err, NewError(ErrStreamFailure)));
}

TEST(StreamWrapper, WriteReportsShortWritesWithTheirCountAndHostFailures) {
  FakeStream f;
  const StreamWrapper w(f.stream());
  const std::vector<uint8_t> data = Iota(0, 100);

  IOResult r = w.Write(data);
  EXPECT_EQ(r.n, 100);
  EXPECT_TRUE(r.err.ok());
  EXPECT_EQ(f.written, data);

  // The fake takes 60 of the 100 bytes, and that count must survive beside the error.
  f.writeReport = 60;
  r = w.Write(data);
  EXPECT_EQ(r.n, 60);
  EXPECT_EQ(r.err.Message(), "short write");

  f.writeResult = 1;
  r = w.Write(data);
  EXPECT_EQ(r.err.Message(), "vst3: stream write failed with tresult 0x00000001");
  const auto* se = support::As<StreamError>(r.err);
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(se->Op, "write");

  // writeResult is still 1, so success here shows that an empty write never reaches the host.
  EXPECT_EQ(w.Write({}).n, 0);
  EXPECT_TRUE(w.Write({}).err.ok());
}

TEST(StreamWrapper, SeekAndTellPassPositionsAndFailures) {
  FakeStream f(30);
  const StreamWrapper w(f.stream());
  // 30 - 5 is 25, and 2 further on is 27, which Tell must confirm.
  EXPECT_EQ(*w.Seek(-5, vst3abi::kIBSeekEnd), 25);
  EXPECT_EQ(*w.Seek(2, vst3abi::kIBSeekCur), 27);
  EXPECT_EQ(*w.Tell(), 27);
  f.seekResult = 3;
  f.tellResult = -1;
  EXPECT_EQ(w.Seek(0, 0).error().Message(), "vst3: stream seek failed with tresult 0x00000003");
  // A negative result is shown as its unsigned 32-bit pattern.
  EXPECT_EQ(w.Tell().error().Message(), "vst3: stream tell failed with tresult 0xFFFFFFFF");
}

TEST(StreamWrapper, ReadAllFromTheCurrentPosition) {
  struct Case {
    const char* name;
    size_t size;
    int64_t pos;
    int32_t maxRead;
    bool tellFails;
    bool seekBackFails;
    std::vector<uint8_t> want;
    int64_t endPos;
  };
  // Without tell, 10000 bytes arrive as 4096, 4096 and 1808, and the short last piece ends the
  // loop. Without the seek back, the stream already stands at 30, so the answer is empty but still
  // a success.
  const Case cases[] = {
      {"middle to end", 30, 10, 1 << 30, false, false, Iota(10, 30), 30},
      {"at the end", 30, 30, 1 << 30, false, false, {}, 30},
      {"short host reads", 30, 4, 7, false, false, Iota(4, 30), 30},
      {"no tell: pieces until a short one", 10000, 0, 1 << 30, true, false, Iota(0, 10000), 10000},
      {"no seek back: pieces from the end", 30, 10, 1 << 30, false, true, {}, 30},
  };
  for (const Case& c : cases) {
    FakeStream f(c.size);
    f.pos = c.pos;
    f.maxRead = c.maxRead;
    if (c.tellFails) f.tellResult = 1;
    if (c.seekBackFails) f.seekSetResult = 1;
    const auto got = StreamWrapper(f.stream()).ReadAll();
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
    EXPECT_EQ(f.pos, c.endPos) << c.name;
  }
}

TEST(StreamWrapper, ReadAllRefusesBadHostsAndOverlongStreams) {
  {
    FakeStream f(20);
    // The measured road asks for 20 bytes and is told 120.
    f.overReport = 100;
    EXPECT_EQ(StreamWrapper(f.stream()).ReadAll().error().Message(), "invalid length");
  }
  {
    FakeStream f(20);
    f.tellResult = 1;
    // 5020 reported against a chunk of 4096 is impossible; the 100 used above would give 120,
    // which fits in a chunk and would pass.
    f.overReport = 5000;  // the chunked road as well
    EXPECT_EQ(StreamWrapper(f.stream()).ReadAll().error().Message(), "invalid length");
  }
  {
    FakeStream f(20);
    f.readResult = 2;
    EXPECT_EQ(StreamWrapper(f.stream()).ReadAll().error().Message(),
              "vst3: stream read failed with tresult 0x00000002");
  }
  {
    FakeStream f;
    // One byte over the cap is refused on the measured length alone, before any read or seek back.
    f.size = maxReadAllSize + 1;
    EXPECT_EQ(StreamWrapper(f.stream()).ReadAll().error().Message(), "invalid length");
    EXPECT_EQ(f.pos, f.size) << "the stream stays at its end";
    EXPECT_EQ(f.reads, 0);
  }
}

TEST(StreamWrapper, ReadAllCapIsExactly256MiB) {
  FakeStream f;
  // The cap itself is accepted. data is empty, so only the length is checked, not the content.
  f.size = maxReadAllSize;
  const auto got = StreamWrapper(f.stream()).ReadAll();
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(static_cast<int64_t>(got->size()), maxReadAllSize);

  FakeStream endless;
  // Failing tell forces the chunked road, and since endless never gives a short piece, only the
  // cap can end the loop.
  endless.tellResult = 1;
  endless.endless = true;
  EXPECT_EQ(StreamWrapper(endless.stream()).ReadAll().error().Message(), "invalid length");
  // 268435456 / 4096 is 65536 full pieces, which reach the cap exactly; read 65537 goes over it
  // and is refused.
  EXPECT_EQ(endless.reads, maxReadAllSize / readAllChunkSize + 1);
}

}  // namespace
}  // namespace harmel::vst3
