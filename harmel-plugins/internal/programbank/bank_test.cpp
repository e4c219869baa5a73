/*
 * Exercises the program bank with real parameters as controls. The fixture fills each row with
 * distinct factory values, and tests then move controls, call Select, Save or Load, and read the
 * rows back by decoding a saved record, so row checks also depend on Save. The last two tests run
 * Select on a second thread against Save and Load to check that rows are copied whole and that
 * replaced sets stay usable for their readers.
 */
#include "harmel-plugins/internal/programbank/bank.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"

namespace programbank {
namespace {

namespace param = harmel::framework::param;

// Nine programs of five controls make 45 cells, so a record takes 4 + 8 x 45 = 364 bytes, the size
// the tests below rely on. Factory values run from 1/64 to 45/64, which doubles hold exactly.
constexpr int kPrograms = 9;
constexpr int kControls = 5;

// The factory value of control c in program p: distinct per cell, inside [0, 1].
double factoryValue(int p, int c) { return (p * kControls + c + 1) / 64.0; }

// Each test builds its own bank, with program 0 active.
struct Fixture {
  std::vector<std::shared_ptr<Parameter>> controls;
  std::shared_ptr<Parameter> program;  // the selector, unbound until a test binds it
  std::shared_ptr<Bank> bank;

  Fixture() {
    for (int c = 0; c < kControls; ++c) {
      controls.push_back(param::New(static_cast<uint32_t>(c), "C" + std::to_string(c)).Build());
    }
    std::vector<param::ChoiceOption> options;
    // The plain value of each option is its program index, which is how the bank reads a bound
    // selector.
    for (int p = 0; p < kPrograms; ++p) options.push_back({double(p), "P" + std::to_string(p), {}});
    program = param::Choice(5, "Program", options).Build();
    bank = New(controls, kPrograms, factoryValue);
  }

  std::vector<double> live() const {
    std::vector<double> v;
    for (const auto& c : controls) v.push_back(c->GetNormalized());
    return v;
  }

  // The rows as a Save shows them, program-major.
  std::vector<double> rows() const {
    support::BytesWriter w;
    EXPECT_TRUE(bank->Save(w).ok());
    std::vector<double> v;
    // Starts behind the four signature bytes; the bound keeps an incomplete last cell from being
    // read.
    for (std::size_t i = 4; i + 8 <= w.Bytes().size(); i += 8) {
      uint64_t bits = 0;
      for (int b = 0; b < 8; ++b) bits |= uint64_t(w.Bytes()[i + b]) << (8 * b);
      v.push_back(std::bit_cast<double>(bits));
    }
    return v;
  }

  // Takes a fresh Save on every call, so two calls are two separate snapshots. Row 4, for example,
  // is cells 20 to 24.
  std::vector<double> row(int p) const {
    std::vector<double> all = rows();
    return {all.begin() + p * kControls, all.begin() + (p + 1) * kControls};
  }
};

std::vector<double> factoryRow(int p) {
  std::vector<double> v;
  for (int c = 0; c < kControls; ++c) v.push_back(factoryValue(p, c));
  return v;
}

// Builds a record independently of Save, little-endian like the bank's. No values gives the bare
// signature.
std::vector<uint8_t> record(const std::vector<double>& values, const char* sig = "PB01") {
  std::vector<uint8_t> out(sig, sig + 4);
  for (double v : values) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int b = 0; b < 8; ++b) out.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  return out;
}

std::vector<double> uniformCells(double v) { return std::vector<double>(kPrograms * kControls, v); }

TEST(BankSelect, StoresTheRowBeingLeftAndLoadsTheRowEntered) {
  Fixture f;
  for (const auto& c : f.controls) c->SetNormalized(0.25);
  f.controls[1]->SetNormalized(0.9);  // the user moves a control while program 0 is selected

  f.bank->Select(2);
  EXPECT_EQ(f.bank->Active(), 2);
  EXPECT_EQ(f.live(), factoryRow(2));
  EXPECT_EQ(f.row(0), (std::vector<double>{0.25, 0.9, 0.25, 0.25, 0.25}));
  // Entering a program only reads its row.
  EXPECT_EQ(f.row(2), factoryRow(2));

  f.bank->Select(0);
  EXPECT_EQ(f.live(), (std::vector<double>{0.25, 0.9, 0.25, 0.25, 0.25}));
}

TEST(BankSelect, SameProgramAndIndexesOutsideTheBankChangeNothing) {
  Fixture f;
  f.bank->Select(3);
  f.controls[0]->SetNormalized(0.75);
  const std::vector<double> before = f.rows();

  // Index 3 is already active, so the moved control is neither stored nor reset. The others lie
  // outside 0..8 and must not reach the active index either.
  for (int32_t index : {3, 9, -1, std::numeric_limits<int32_t>::max()}) {
    f.bank->Select(index);
    EXPECT_EQ(f.bank->Active(), 3) << index;
    EXPECT_EQ(f.controls[0]->GetNormalized(), 0.75) << index;
    EXPECT_EQ(f.rows(), before) << index;
  }
}

TEST(BankSelect, TheBoundSelectorNamesTheProgramBeingLeft) {
  Fixture f;
  f.bank->BindSelector(f.program);
  f.program->SetPlain(4);  // the host switched to 4 without the bank's knowledge
  for (const auto& c : f.controls) c->SetNormalized(0.5);

  // The bank's own active index is still 0 here; the selector's 4 must win, so the live 0.5 values
  // go into row 4.
  f.bank->Select(7);
  EXPECT_EQ(f.row(4), std::vector<double>(kControls, 0.5));
  EXPECT_EQ(f.row(0), factoryRow(0));  // active (0) was not the program left
  EXPECT_EQ(f.live(), factoryRow(7));

  // The selector still shows 4, so selecting 4 is the program being left: nothing moves.
  f.controls[2]->SetNormalized(0.125);
  f.bank->Select(4);
  // The active index follows every valid Select, even one that moves no values.
  EXPECT_EQ(f.bank->Active(), 4);
  EXPECT_EQ(f.controls[2]->GetNormalized(), 0.125);

  f.bank->BindSelector(nullptr);  // back to active, which is 4 now
  f.bank->Select(1);
  // The value moved earlier reaches row 4 only now, when program 4 is left.
  EXPECT_EQ(f.row(4)[2], 0.125);
}

TEST(BankSave, WritesOneRecordInProgramOrder) {
  Fixture f;
  support::BytesWriter w;
  ASSERT_TRUE(f.bank->Save(w).ok());
  ASSERT_EQ(w.Bytes().size(), 364u);
  EXPECT_EQ(std::memcmp(w.Bytes().data(), "PB01", 4), 0);
  std::vector<double> want;
  for (int p = 0; p < kPrograms; ++p) {
    for (double v : factoryRow(p)) want.push_back(v);
  }
  EXPECT_EQ(f.rows(), want);
}

TEST(BankSave, ReportsTheWritersFailure) {
  struct FailingWriter : support::Writer {
    // Accepts at most n bytes and returns e with the count, so one type covers both a reported
    // error and a silent short write.
    FailingWriter(support::Error e, size_t n) : err(std::move(e)), take(n) {}
    support::IOResult Write(std::span<const uint8_t> data) override {
      ++calls;
      return {std::min(take, data.size()), err};
    }
    support::Error err;
    size_t take;
    int calls = 0;
  };
  Fixture f;
  const support::Error broken = support::New("disk full");
  FailingWriter failing(broken, 10);
  EXPECT_TRUE(f.bank->Save(failing).SameAs(broken));
  // One byte less than the record and no error: the shortfall alone must be reported.
  FailingWriter shortWrite({}, 363);
  EXPECT_TRUE(support::Is(f.bank->Save(shortWrite), support::ErrShortWrite()));
  EXPECT_EQ(shortWrite.calls, 1);  // one Write of the whole record
}

TEST(BankLoad, ReplacesTheRowsForTheNextSwitchOnly) {
  Fixture f;
  f.controls[0]->SetNormalized(0.3);
  const std::vector<uint8_t> ones = record(uniformCells(1.0));
  support::BytesReader r(ones);
  ASSERT_TRUE(f.bank->Load(r).ok());
  EXPECT_EQ(f.bank->Active(), 0);
  EXPECT_EQ(f.controls[0]->GetNormalized(), 0.3);  // the controls keep their values

  f.bank->Select(5);
  EXPECT_EQ(f.live(), std::vector<double>(kControls, 1.0));
  // Leaving program 0 writes the live controls into the loaded set, so 0.3 replaces the 1.0 from
  // the record.
  EXPECT_EQ(f.row(0)[0], 0.3);
}

TEST(BankLoad, RefusesBadRecordsAndKeepsTheRows) {
  std::vector<uint8_t> valid = record(uniformCells(0.5));
  std::vector<uint8_t> longer = valid;
  longer.push_back(0);
  std::vector<uint8_t> shorter(valid.begin(), valid.end() - 1);
  std::vector<double> high = uniformCells(0.5);
  // The last of the 45 cells, so a check that stopped early would miss it.
  high[44] = 1.5;
  std::vector<double> nan = uniformCells(0.5);
  // NaN fails every ordered comparison, so it is refused only because the range test asks for
  // values inside [0, 1] instead of looking for values outside.
  nan[7] = std::nan("");
  std::vector<double> negative = uniformCells(0.5);
  negative[0] = -1e-300;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"363 bytes", shorter},
      {"365 bytes", longer},
      {"signature", record(uniformCells(0.5), "PB02")},
      {"value 1.5", record(high)},
      {"NaN", record(nan)},
      {"negative", record(negative)},
      {"header only", record({})},
  };
  for (const auto& c : cases) {
    Fixture f;
    const std::vector<double> before = f.rows();
    support::BytesReader r(c.bytes);
    // Expects the bank's own error itself, not a wrapped one.
    EXPECT_TRUE(f.bank->Load(r).SameAs(ErrInvalidState())) << c.name;
    EXPECT_EQ(f.rows(), before) << c.name;
  }
}

TEST(BankLoad, EmptyStreamKeepsTheRowsAndReaderErrorsPassThrough) {
  Fixture f;
  const std::vector<double> before = f.rows();
  support::BytesReader empty(std::span<const uint8_t>{});
  EXPECT_TRUE(f.bank->Load(empty).ok());
  EXPECT_EQ(f.rows(), before);

  struct BrokenReader : support::Reader {
    support::Error err = support::New("device gone");
    // Delivers bytes together with the error: the partial data must be dropped and the error
    // returned unchanged.
    support::IOResult Read(std::span<uint8_t> buf) override { return {buf.size() / 2, err}; }
  } broken;
  EXPECT_TRUE(f.bank->Load(broken).SameAs(broken.err));
  EXPECT_EQ(f.rows(), before);
}

// A Save racing with Selects sees every row either before or after a Select's write.
TEST(BankConcurrency, SaveNeverSeesHalfARow) {
  Fixture f;
  // Makes row 0 uniform before the race: leaving program 0 stores five zeros there. Its factory
  // values all differ, and would count as torn if the first Save ran before the thread's first
  // round.
  for (const auto& c : f.controls) c->SetNormalized(0);
  f.bank->Select(1);
  f.bank->Select(0);
  std::atomic<bool> stop{false};
  std::thread selector([&] {
    // Each round leaves program 0 with all five controls at one new value, so row 0 is always
    // five equal values unless a copy caught it half written.
    for (int round = 1; !stop.load(); ++round) {
      const double v = (round % 1000) / 1000.0;
      for (const auto& c : f.controls) c->SetNormalized(v);
      // Leaving program 0 stores v in all of row 0; going back to 0 loads that row again, so the
      // next round leaves program 0 once more.
      f.bank->Select(1);
      f.bank->Select(0);
    }
  });
  int torn = 0;
  for (int i = 0; i < 50000; ++i) {
    const std::vector<double> row0 = f.row(0);
    if (row0 != std::vector<double>(kControls, row0[0])) ++torn;
  }
  // The thread uses the fixture by reference, so it must be joined before the test returns.
  stop = true;
  selector.join();
  EXPECT_EQ(torn, 0);
}

// Loads swap whole sets of rows while Selects and Saves read them: no reader may find a set freed.
TEST(BankConcurrency, LoadsSwapRowsUnderReaders) {
  Fixture f;
  std::atomic<bool> stop{false};
  std::thread selector([&] {
    // This is the only thread that selects, because two Selects of one bank must not overlap.
    for (int i = 0; !stop.load(); ++i) f.bank->Select(i % kPrograms);
  });
  std::atomic<int> badSaves{0};
  std::thread saver([&] {
    while (!stop.load()) {
      support::BytesWriter w;
      // Checks only success and size: the cell values depend on how Loads and Selects interleave.
      if (!f.bank->Save(w).ok() || w.Bytes().size() != 364u) ++badSaves;
    }
  });
  // Touched by this thread alone, so unlike badSaves it need not be atomic.
  int badLoads = 0;
  for (int i = 0; i < 2000; ++i) {
    // Uniform values from 0 to 0.99 are all valid, so every Load must succeed and swap the set.
    const std::vector<uint8_t> bytes = record(uniformCells((i % 100) / 100.0));
    support::BytesReader r(bytes);
    if (!f.bank->Load(r).ok()) ++badLoads;
  }
  stop = true;
  selector.join();
  saver.join();
  EXPECT_EQ(badLoads, 0);
  EXPECT_EQ(badSaves.load(), 0);
}

}  // namespace
}  // namespace programbank
