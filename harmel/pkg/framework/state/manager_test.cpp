/*
 * Checks the state stream byte by byte and the rule that a failed load leaves parameter values
 * alone. Input is built by hand with Stream, so the expected layout does not depend on the
 * manager's own encoder. The StateTest fixture shares one registry and a recording load hook;
 * tests set values, load a stream, then compare the registry and what the hook noted. For saving,
 * FailingWriter breaks one chosen write, which ties each error message to its field.
 */
#include "harmel/pkg/framework/state/manager.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"

namespace harmel::framework::state {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds streams byte by byte, little-endian.
struct Stream {
  Bytes b;
  Stream& raw(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Stream& bytes(std::initializer_list<uint8_t> v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Stream& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Stream& u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // Copies the exact bit pattern, so NaN, infinities and out-of-range values reach the loader as
  // they are.
  Stream& f64(double v) { return u64(std::bit_cast<uint64_t>(v)); }
  Stream& record(uint32_t id, double v) { return u32(id).f64(v); }
  // Magic, version and count.
  static Stream head(uint32_t version, int32_t count) {
    Stream s;
    // The cast lets a test write a negative count: -1 becomes four 0xFF bytes, which Load reads
    // back as int32 -1.
    s.raw("HARMEL").u32(version).u32(static_cast<uint32_t>(count));
    return s;
  }
};

// Three parameters with IDs 10, 11, 12 at 0.1, 0.2, 0.3, and hooks that record what they see.
class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg = param::NewRegistry();
    for (uint32_t i = 0; i < 3; ++i) {
      auto p = param::New(10 + i, "P").Build();
      // For i = 2 the product is 0.30000000000000004, not the literal 0.3, so exact comparisons
      // must spell it 0.1 * 3.
      p->SetNormalized(0.1 * (i + 1));
      ASSERT_TRUE(reg->Add(p).ok());
    }
  }

  // Values come in the order of All(); tests index them as 0, 1, 2 for IDs 10, 11, 12.
  std::vector<double> values() const {
    std::vector<double> v;
    for (const auto& p : reg->All()) v.push_back(p->GetNormalized());
    return v;
  }

  // The hook captures the fixture, not the manager, so its records outlive a temporary manager.
  // loads adds up over a whole test, while seen starts afresh at each run.
  Manager withLoader() {
    Manager m(reg);
    m.SetCustomLoadFunc([this](support::Reader& r) {
      ++loads;
      // Taken inside the hook, this snapshot shows whether the stream's values had been applied by
      // then.
      valuesDuringLoad = values();
      seen.clear();
      // Smaller than some test blocks, so that reading takes several calls: ten bytes arrive as 7
      // and then 3.
      uint8_t buf[7];
      for (;;) {
        auto res = r.Read(buf);
        // Appending comes before the error check, so bytes returned together with an error would
        // still be recorded.
        seen.insert(seen.end(), buf, buf + res.n);
        if (res.err) break;
      }
      // An unset loadErr means success; the read error that ended the loop is not passed on.
      return loadErr;
    });
    return m;
  }

  support::Error load(const Manager& m, const Bytes& bytes) {
    support::BytesReader r(bytes);
    return m.Load(r);
  }

  std::shared_ptr<param::Registry> reg;
  int loads = 0;
  Bytes seen;
  std::vector<double> valuesDuringLoad;
  support::Error loadErr;
};

TEST_F(StateTest, EmptyRegistrySavesEighteenBytes) {
  support::BytesWriter w;
  ASSERT_TRUE(Manager(param::NewRegistry()).Save(w).ok());
  // 6 magic + 4 version + 4 count + 4 marker = 18. With marker 0 no length field follows.
  EXPECT_EQ(w.Bytes(), Stream::head(2, 0).u32(0).b);
  EXPECT_EQ(w.Bytes().size(), 18u);
}

TEST_F(StateTest, SaveWritesTheLayout) {
  Manager m(reg);
  m.SetCustomSaveFunc([](support::Writer& w) { return support::WriteAll(w, Bytes{7, 8, 9}); });
  support::BytesWriter w;
  ASSERT_TRUE(m.Save(w).ok());
  Bytes want = Stream::head(2, 3)
                   .record(10, 0.1).record(11, 0.2).record(12, 0.1 * 3)
                   .u32(1).u64(3).bytes({7, 8, 9}).b;
  EXPECT_EQ(w.Bytes(), want);
  // 26 fixed bytes, three records of 12 and a block of 3 make 65.
  EXPECT_EQ(w.Bytes().size(), 26u + 12 * 3 + 3);
}

TEST_F(StateTest, SavedStateLoadsToTheSameValuesAndCustomBlock) {
  Manager saver(reg);
  saver.SetCustomSaveFunc([](support::Writer& w) { return support::WriteAll(w, Bytes{1, 2, 3, 4}); });
  support::BytesWriter w;
  ASSERT_TRUE(saver.Save(w).ok());
  std::vector<double> saved = values();

  // Moves every value away from the saved one, so the comparison below can pass only if the load
  // restored them.
  for (const auto& p : reg->All()) p->SetNormalized(0.9);
  ASSERT_TRUE(load(withLoader(), w.Bytes()).ok());
  EXPECT_EQ(values(), saved);
  EXPECT_EQ(seen, (Bytes{1, 2, 3, 4}));
  // The hook runs before the values are applied.
  EXPECT_EQ(valuesDuringLoad, (std::vector<double>{0.9, 0.9, 0.9}));
}

TEST_F(StateTest, MalformedStreamsFailWithTheirErrorAndChangeNothing) {
  const auto before = values();
  struct Case {
    const char* name;
    Bytes stream;
    const char* msg;
    // Null where just the message is checked.
    const support::Error* sentinel;
  };
  // The streams mostly break off one field later each time, following Load's reading order. A
  // stream that ends between fields gives EOF, one that ends inside a field gives unexpected EOF;
  // a missing custom block counts as the latter even at its first byte. Complete records set ID 10
  // to 0.5 where the registry holds 0.1, so a value applied too early would show. The huge count
  // fails at its second record, because Load reads records one by one.
  const Case cases[] = {
      {"empty", {}, "read state header: EOF", &support::ErrEOF()},
      {"short header", Stream().raw("HAR").b, "read state header: unexpected EOF",
       &support::ErrUnexpectedEOF()},
      {"bad magic", Stream().raw("XARMEL").u32(2).u32(0).u32(0).b,
       "invalid state format: bad magic header", &ErrInvalidFormat()},
      {"magic only", Stream().raw("HARMEL").b, "read state version: EOF", &support::ErrEOF()},
      {"version 0", Stream::head(0, 0).u32(0).b, "unsupported state version: 0 (supported: 1..2)",
       &ErrUnsupportedVersion()},
      {"version 3", Stream::head(3, 0).u32(0).b, "unsupported state version: 3 (supported: 1..2)",
       &ErrUnsupportedVersion()},
      {"no count", Stream().raw("HARMEL").u32(2).bytes({1}).b,
       "read parameter count: unexpected EOF", nullptr},
      {"negative count", Stream::head(2, -1).record(10, 0.5).u32(0).b,
       "invalid state format: negative parameter count -1", &ErrInvalidFormat()},
      {"huge count", Stream::head(2, 2147483647).record(10, 0.5).b, "read parameter id: EOF",
       nullptr},
      {"inside an id", Stream::head(2, 2).record(10, 0.5).bytes({0x0b, 0x00}).b,
       "read parameter id: unexpected EOF", nullptr},
      {"inside a value", Stream::head(2, 2).record(10, 0.5).u32(11).bytes({0, 0}).b,
       "read parameter 11 value: unexpected EOF", nullptr},
      {"no marker", Stream::head(2, 1).record(10, 0.5).b, "read custom state marker: EOF",
       nullptr},
      {"no length", Stream::head(2, 1).record(10, 0.5).u32(1).b,
       "read custom state length: EOF", nullptr},
      {"length over the limit", Stream::head(2, 1).record(10, 0.5).u32(1).u64(67108865).raw("x").b,
       "invalid state format: custom state length 67108865 exceeds limit 67108864",
       &ErrInvalidFormat()},
      {"length at the limit, block missing", Stream::head(2, 1).record(10, 0.5).u32(1).u64(67108864).b,
       "read custom state: unexpected EOF", &support::ErrUnexpectedEOF()},
      {"truncated block", Stream::head(2, 1).record(10, 0.5).u32(1).u64(5).raw("abc").b,
       "read custom state: unexpected EOF", &support::ErrUnexpectedEOF()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::Error err = load(withLoader(), c.stream);
    EXPECT_EQ(err.Message(), c.msg);
    if (c.sentinel) {
      EXPECT_TRUE(support::Is(err, *c.sentinel));
    }
    EXPECT_EQ(values(), before);
    // Holds for the truncated blocks too: in version 2 the hook runs only once the whole block has
    // been read.
    EXPECT_EQ(loads, 0);
  }
}

TEST_F(StateTest, BlockWithoutLoaderIsSkippedAndReported) {
  // Bytes after the block tell a skip by declared length from a skip to the end of the stream.
  Bytes trailing = {0xEE, 0xEE};
  Bytes stream = Stream::head(2, 1).record(11, 0.75).u32(1).u64(4).raw("abcd").b;
  stream.insert(stream.end(), trailing.begin(), trailing.end());
  support::BytesReader r(stream);
  support::Error err = Manager(reg).Load(r);
  // The sentinel is returned itself, with no context wrapped around it.
  EXPECT_TRUE(err.SameAs(ErrNoCustomLoader()));
  EXPECT_EQ(err.Message(), "state contains custom data but no custom load function is registered");
  EXPECT_EQ(r.Remaining(), trailing.size());  // exactly the block was skipped
  EXPECT_EQ(values()[1], 0.75);                // the values are applied all the same

  // The same with a block longer than the stream: nothing is applied.
  reg->Get(11)->SetNormalized(0.2);
  // The block declares 40 bytes but holds 4. Skipping reports a plain EOF here, whereas reading a
  // block for a hook reports unexpected EOF.
  Bytes shortStream = Stream::head(2, 1).record(11, 0.75).u32(1).u64(40).raw("abcd").b;
  EXPECT_EQ(load(Manager(reg), shortStream).Message(), "skip custom state: EOF");
  EXPECT_EQ(values()[1], 0.2);
}

TEST_F(StateTest, LoaderSeesOnlyItsBlockAndMayLeaveBytesUnread) {
  Bytes stream = Stream::head(2, 0).u32(7).u64(10).raw("0123456789").raw("after").b;
  Manager m(reg);
  Bytes got(4);
  // Reads 4 of the block's 10 bytes. Load had already taken all 10 from the stream, so the outer
  // reader stands at "after" with 5 bytes left.
  m.SetCustomLoadFunc([&](support::Reader& r) { return support::ReadFull(r, got).err; });
  support::BytesReader r(stream);
  ASSERT_TRUE(m.Load(r).ok());  // marker 7 counts as a block
  EXPECT_EQ(got, (Bytes{'0', '1', '2', '3'}));
  EXPECT_EQ(r.Remaining(), 5u);

  ASSERT_TRUE(load(withLoader(), stream).ok());
  EXPECT_EQ(seen, Stream().raw("0123456789").b);
}

TEST_F(StateTest, LoaderErrorAppliesNothing) {
  // The hook reads loadErr when it runs, so it must be set before the load, not before the manager
  // is made.
  loadErr = support::New("bad chunk");
  Bytes stream = Stream::head(2, 1).record(10, 0.9).u32(1).u64(2).raw("zz").b;
  support::Error err = load(withLoader(), stream);
  EXPECT_EQ(err.Message(), "load custom state: bad chunk");
  // The added context wraps the hook's error, so callers can still find the original.
  EXPECT_TRUE(support::Is(err, loadErr));
  EXPECT_EQ(values()[0], 0.1);
  EXPECT_EQ(loads, 1);
}

TEST_F(StateTest, VersionOneBlockRunsToTheEnd) {
  // No length follows the marker in version 1; the hook gets the stream's own reader and decides
  // how far to read.
  Bytes stream = Stream::head(1, 1).record(12, 0.5).u32(1).raw("rest of it").b;
  ASSERT_TRUE(load(withLoader(), stream).ok());
  EXPECT_EQ(seen, Stream().raw("rest of it").b);
  EXPECT_EQ(values()[2], 0.5);

  // Undoes the first load, so the next check proves that a load without a hook applies the value
  // as well.
  reg->Get(12)->SetNormalized(0.3);
  EXPECT_TRUE(load(Manager(reg), stream).SameAs(ErrNoCustomLoader()));
  EXPECT_EQ(values()[2], 0.5);

  // Without a block, version 1 reads like version 2 and ignores what follows the marker.
  Bytes plain = Stream::head(1, 1).record(10, 0.25).u32(0).raw("junk").b;
  ASSERT_TRUE(load(withLoader(), plain).ok());
  EXPECT_EQ(values()[0], 0.25);
  // Still 1 from the first load: the second had no hook, and marker 0 keeps the third from calling
  // its own.
  EXPECT_EQ(loads, 1);
}

TEST_F(StateTest, RecordsAreAppliedInStreamOrder) {
  Bytes stream = Stream::head(2, 7)
                     .record(99, 0.5)   // unknown: skipped
                     .record(10, 1.5)   // clamped to 1
                     .record(11, std::numeric_limits<double>::quiet_NaN())  // ignored
                     .record(12, 0.4)
                     .record(12, 0.6)   // a repeat: the last wins
                     .record(10, -std::numeric_limits<double>::infinity())  // ignored
                     .record(12, -2)    // clamped to 0
                     .u32(0).b;
  // Load keeps one pending entry per ID. For ID 12 it holds 0.4, then 0.6, then -2, and only -2
  // reaches SetNormalized, which gives 0. ID 10 keeps 1.5 because the infinity is dropped, and
  // ends at 1. ID 11 has no finite record and stays at 0.2.
  ASSERT_TRUE(load(Manager(reg), stream).ok());
  EXPECT_EQ(values(), (std::vector<double>{1, 0.2, 0}));
}

// A writer that fails at one call, or writes short at it.
class FailingWriter final : public support::Writer {
 public:
  FailingWriter(int failAt, bool shortWrite) : failAt_(failAt), short_(shortWrite) {}
  support::IOResult Write(std::span<const uint8_t> data) override {
    // failAt counts from 0. Calls after the chosen one succeed again, so an error that Save
    // ignored would go unnoticed by the writer.
    if (calls_++ != failAt_) return {data.size(), support::Error()};
    // Accepts half the data and reports no error; for the 6-byte magic that is 3 bytes. WriteAll
    // has to notice the shortfall itself.
    if (short_) return {data.size() / 2, support::Error()};
    return {0, Err()};
  }
  static const support::Error& Err() {
    // One static object, so a test can look for this very error inside the wrapped result.
    static const support::Error e = support::New("disk full");
    return e;
  }

 private:
  int calls_ = 0;
  int failAt_;
  bool short_;
};

TEST_F(StateTest, SaveNamesTheFieldItCouldNotWrite) {
  auto one = param::NewRegistry();
  ASSERT_TRUE(one->Add(param::New(7, "P").Build()).ok());
  Manager m(one);
  m.SetCustomSaveFunc([](support::Writer& w) { return support::WriteAll(w, Bytes{1}); });
  // Listed in write order. With one parameter and a custom block, Save makes eight writes, so
  // index i is both the failing call and its message. A new field or a second parameter would
  // shift the table. The hook's own write goes to a separate buffer and is not counted.
  const char* fields[] = {"write state header",       "write state version",
                          "write parameter count",    "write parameter 7 id",
                          "write parameter 7 value",  "write custom state marker",
                          "write custom state length", "write custom state"};
  for (int i = 0; i < 8; ++i) {
    FailingWriter w(i, false);
    support::Error err = m.Save(w);
    EXPECT_EQ(err.Message(), std::string(fields[i]) + ": disk full");
    EXPECT_TRUE(support::Is(err, FailingWriter::Err()));
  }
  FailingWriter shortWriter(0, true);
  EXPECT_EQ(m.Save(shortWriter).Message(), "write state header: short write");
}

TEST_F(StateTest, SaveHookErrorWritesNoCustomPart) {
  Manager m(reg);
  auto boom = support::New("boom");
  m.SetCustomSaveFunc([&](support::Writer& w) {
    (void)support::WriteAll(w, Bytes{1, 2});
    // The two bytes written before the failure stay in the manager's buffer and do not reach w.
    return boom;
  });
  support::BytesWriter w;
  support::Error err = m.Save(w);
  EXPECT_EQ(err.Message(), "save custom state: boom");
  EXPECT_TRUE(support::Is(err, boom));
  // The hook runs after the parameters are out, so 14 + 36 = 50 bytes remain in w, ending before
  // the marker. A failed save therefore leaves a partial stream behind.
  EXPECT_EQ(w.Bytes().size(), 14u + 12 * 3);
}

// The constructor accepts a null registry; Save and Load report it before they write or read a
// byte.
TEST(StateManager, RequiresARegistry) {
  Manager m(nullptr);
  support::BytesWriter w;
  EXPECT_TRUE(m.Save(w).SameAs(ErrNilRegistry()));
  support::BytesReader r(Stream::head(2, 0).u32(0).b);
  EXPECT_TRUE(m.Load(r).SameAs(ErrNilRegistry()));
  EXPECT_EQ(ErrNilRegistry().Message(), "state manager requires a parameter registry");
}

}  // namespace
}  // namespace harmel::framework::state
