/*
 * Exercises the in-memory IBStream both through the vtable a host would call and through the plain
 * GoMemoryStream functions, then compares the answers with the object's own size, capacity, pos
 * and refCount fields. The tests hold their streams in a small RAII type whose destructor drops
 * the last reference, so a test body must give back every reference it takes. Refused calls matter
 * as much as successful ones: they have to leave size, position and count as they were.
 */
#include "harmel/pkg/vst3/memory_stream.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "harmel/include/vst3/funknown.hpp"

namespace harmel::vst3 {
namespace {

using vst3abi::IBStream;

// One stream per test, released at the end so the leak checker sees the final free.
struct Stream {
  // Takes over the one reference the new stream starts with. Passing false gives a stream whose
  // seek and tell answer kNotImplemented.
  explicit Stream(bool seekable = true) : m(NewGoMemoryStream(seekable)) {}
  ~Stream() { EXPECT_EQ(GoMemoryStreamRelease(m), 0u); }
  // The cast holds only while lpVtbl is the first member of GoMemoryStream, because a caller finds
  // the table at the start of the object.
  IBStream* s() { return reinterpret_cast<IBStream*>(m); }
  const vst3abi::IBStreamVtbl& t() { return *m->lpVtbl; }
  GoMemoryStream* m;
};

TEST(MemoryStream, WriteGrowsFrom64ByDoubling) {
  Stream st;
  // 65 bytes is one more than the first step of 64, so one doubling to 128 must hold them; size
  // and position count the bytes written, not the room.
  const std::vector<uint8_t> data(65, 7);
  int32_t put = -1;
  ASSERT_EQ(st.t().write(st.s(), const_cast<uint8_t*>(data.data()), 65, &put), vst3abi::kResultOk);
  EXPECT_EQ(put, 65);
  EXPECT_EQ(st.m->capacity, 128);
  EXPECT_EQ(st.m->size, 65);
  EXPECT_EQ(st.m->pos, 65);
}

TEST(MemoryStream, WritePastTheEndLeavesZeroesAndReadsBack) {
  Stream st;
  uint8_t a[3] = {1, 2, 3}, b[2] = {8, 9};
  ASSERT_EQ(GoMemoryStreamWrite(st.m, a, 3), vst3abi::kResultOk);
  int64_t at = -1;
  // The end is at 3, so an offset of 10 lands on 13. The next write puts 2 bytes there, which
  // makes the size 15 and turns bytes 3 to 12 into zeroes.
  ASSERT_EQ(st.t().seek(st.s(), 10, vst3abi::kIBSeekEnd, &at), vst3abi::kResultOk);
  EXPECT_EQ(at, 13);
  ASSERT_EQ(GoMemoryStreamWrite(st.m, b, 2), vst3abi::kResultOk);
  EXPECT_EQ(st.m->size, 15);

  ASSERT_EQ(st.t().seek(st.s(), 0, vst3abi::kIBSeekSet, nullptr), vst3abi::kResultOk);
  uint8_t out[20];
  int32_t got = -1;
  // Asking for 20 of 15 bytes is no error. Only the first got bytes of out are compared, since the
  // rest was never initialized.
  ASSERT_EQ(st.t().read(st.s(), out, 20, &got), vst3abi::kResultOk);
  EXPECT_EQ(std::vector<uint8_t>(out, out + got),
            (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 9}));
  ASSERT_EQ(st.t().read(st.s(), out, 20, &got), vst3abi::kResultOk);
  EXPECT_EQ(got, 0) << "nothing left at the end";
  // The position is 15 after the full read, so this moves it to 115, and the empty read that
  // follows must not change it.
  ASSERT_EQ(st.t().seek(st.s(), 100, vst3abi::kIBSeekCur, nullptr), vst3abi::kResultOk);
  ASSERT_EQ(st.t().read(st.s(), out, 20, &got), vst3abi::kResultOk);
  EXPECT_EQ(got, 0) << "nothing beyond the end";
  int64_t pos = -1;
  ASSERT_EQ(st.t().tell(st.s(), &pos), vst3abi::kResultOk);
  EXPECT_EQ(pos, 115);
}

TEST(MemoryStream, RejectsBadArguments) {
  Stream st;
  Stream unseekable(false);
  uint8_t buf[4] = {};
  int64_t pos = 0;
  // Position 2 is the baseline for the table: -3 from here would be -1, and adding the largest
  // int64_t overflows.
  ASSERT_EQ(st.t().seek(st.s(), 2, vst3abi::kIBSeekSet, nullptr), vst3abi::kResultOk);
  const auto& t = st.t();
  // The calls run in row order while the array is being initialized; the loop below only compares
  // stored results.
  const struct {
    const char* name;
    vst3abi::tresult got;
    vst3abi::tresult want;
  } cases[] = {
      {"read NULL object", t.read(nullptr, buf, 1, nullptr), vst3abi::kInvalidArgument},
      {"read negative", t.read(st.s(), buf, -1, nullptr), vst3abi::kInvalidArgument},
      {"read NULL buffer", t.read(st.s(), nullptr, 1, nullptr), vst3abi::kInvalidArgument},
      {"read NULL buffer, 0 bytes", t.read(st.s(), nullptr, 0, nullptr), vst3abi::kResultOk},
      {"write NULL object", t.write(nullptr, buf, 1, nullptr), vst3abi::kInvalidArgument},
      {"write negative", t.write(st.s(), buf, -1, nullptr), vst3abi::kInvalidArgument},
      {"write NULL buffer", t.write(st.s(), nullptr, 1, nullptr), vst3abi::kInvalidArgument},
      {"seek NULL object", t.seek(nullptr, 0, 0, nullptr), vst3abi::kInvalidArgument},
      {"seek unknown mode", t.seek(st.s(), 0, 3, nullptr), vst3abi::kInvalidArgument},
      {"seek before start", t.seek(st.s(), -3, vst3abi::kIBSeekCur, nullptr), vst3abi::kInvalidArgument},
      {"seek overflow", t.seek(st.s(), std::numeric_limits<int64_t>::max(), vst3abi::kIBSeekCur, nullptr),
       vst3abi::kInvalidArgument},
      {"tell NULL object", t.tell(nullptr, &pos), vst3abi::kInvalidArgument},
      {"tell NULL pos", t.tell(st.s(), nullptr), vst3abi::kInvalidArgument},
      {"seek unseekable", t.seek(unseekable.s(), 0, 0, nullptr), vst3abi::kNotImplemented},
      {"tell unseekable", t.tell(unseekable.s(), &pos), vst3abi::kNotImplemented},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  ASSERT_EQ(t.tell(st.s(), &pos), vst3abi::kResultOk);
  EXPECT_EQ(pos, 2) << "failed calls leave the position alone";
  // The refused writes stored nothing, and seeking to 2 did not lengthen the stream.
  EXPECT_EQ(st.m->size, 0);
}

TEST(MemoryStream, WriteFarOutAnswersOutOfMemoryWithoutTouchingTheStream) {
  // Both seeks succeed and only the write fails. From the maximum minus 5, ten more bytes do not
  // fit in 64 bits; the second row fits but asks for more than the buffer may grow to.
  const struct {
    const char* name;
    int64_t pos;
  } cases[] = {
      {"end overflows 64 bits", std::numeric_limits<int64_t>::max() - 5},
      {"beyond the growth limit", memoryStreamMaxDoubling * 2},
  };
  for (const auto& c : cases) {
    Stream st;
    uint8_t buf[10] = {};
    ASSERT_EQ(st.t().seek(st.s(), c.pos, vst3abi::kIBSeekSet, nullptr), vst3abi::kResultOk);
    EXPECT_EQ(GoMemoryStreamWrite(st.m, buf, 10), vst3abi::kOutOfMemory) << c.name;
    EXPECT_EQ(st.m->size, 0) << c.name;
    EXPECT_EQ(st.m->capacity, 0) << c.name;
    EXPECT_EQ(st.m->pos, c.pos) << c.name;
  }
}

TEST(MemoryStream, QueryInterface) {
  Stream st;
  auto* t = &st.t();
  // Starts as a non-null value other than the stream, so the first comparison passes only if the
  // query stored its result.
  void* obj = &obj;
  EXPECT_EQ(t->queryInterface(st.s(), vst3abi::IBStream_iid, &obj), vst3abi::kResultOk);
  EXPECT_EQ(obj, st.s());
  EXPECT_EQ(t->queryInterface(st.s(), vst3abi::FUnknown_iid, &obj), vst3abi::kResultOk);
  // One reference from creation and one for each of the two successful queries.
  EXPECT_EQ(st.m->refCount.load(), 3u);
  const vst3abi::TUID other = HARMEL_VST3_TUID(1, 2, 3, 4);
  EXPECT_EQ(t->queryInterface(st.s(), other, &obj), vst3abi::kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(t->queryInterface(st.s(), vst3abi::IBStream_iid, nullptr), vst3abi::kInvalidArgument);
  EXPECT_EQ(t->queryInterface(nullptr, vst3abi::IBStream_iid, &obj), vst3abi::kInvalidArgument);
  EXPECT_EQ(t->queryInterface(st.s(), nullptr, &obj), vst3abi::kInvalidArgument);
  // The four refused queries in between must not have added a reference.
  EXPECT_EQ(st.m->refCount.load(), 3u);
  // Gives back the two queried references, leaving the last one for the holder's destructor.
  EXPECT_EQ(t->release(st.s()), 2u);
  EXPECT_EQ(t->release(st.s()), 1u);
}

TEST(MemoryStream, ReferenceCountIsSafeAcrossThreads) {
  Stream st;
  uint8_t byte = 1;
  ASSERT_EQ(GoMemoryStreamWrite(st.m, &byte, 1), vst3abi::kResultOk);  // a buffer to free
  const auto* t = &st.t();
  std::vector<std::thread> threads;
  // Each thread makes balanced pairs on top of the holder's reference, so the count stays above
  // zero throughout and must be back at 1 after the joins.
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 100000; ++k) {
        t->addRef(st.s());
        t->release(st.s());
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(st.m->refCount.load(), 1u);
  EXPECT_EQ(t->addRef(nullptr), 0u);
  EXPECT_EQ(t->release(nullptr), 0u);
  EXPECT_EQ(GoMemoryStreamRelease(nullptr), 0u);
}

}  // namespace
}  // namespace harmel::vst3
