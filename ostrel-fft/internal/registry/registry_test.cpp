/*
 * Tests how the codelet registry orders entries, picks one for a given processor and publishes its
 * lists to readers. The helpers entry and features build the inputs, and order reads back the
 * signatures of one size's list, so cases can be written as plain values. One table drives
 * registration, ordering and lookup together; further tests cover the empty state, the stability
 * of published snapshots, the level rule and parallel use. Processor features are set by hand, so
 * results don't depend on the machine running the tests.
 */
#include "ostrel-fft/internal/registry/registry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::fft::registry {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
using Registry = CodeletRegistry<Complex64>;
using Entry = CodeletEntry<Complex64>;

// No test here calls it; its address only fills the function fields.
bool forward(std::span<Complex64>, std::span<const Complex64>, std::span<const Complex64>,
             std::span<Complex64>) {
  return true;
}

// A rank of 0 means the entry is ordered by its own level; another value replaces the level for
// ordering only. An entry of level 4 with rank 3 sorts among the level 3 entries but still needs a
// processor that runs level 4.
Entry entry(std::string sig, fftypes::SIMDLevel level, std::int64_t priority,
            fftypes::SIMDLevel rank = 0, bool belowGeneric = false, std::int64_t size = 16) {
  Entry e;
  e.Size = size;
  e.Forward = forward;
  e.Inverse = forward;
  e.SIMDLevel = level;
  e.Signature = std::move(sig);
  e.Priority = priority;
  e.RankLevel = rank;
  e.RankBelowGeneric = belowGeneric;
  return e;
}

// One argument drives both AVX flags, while FMA stays separate so that AVX2 without it can be
// expressed.
cpu::Features features(bool sse3, bool avx2, bool fma, bool avx512, bool forceGeneric = false) {
  cpu::Features f;
  f.HasSSE = f.HasSSE2 = true;
  f.HasSSE3 = sse3;
  f.HasAVX = f.HasAVX2 = avx2;
  f.HasFMA = fma;
  f.HasAVX512 = avx512;
  f.ForceGeneric = forceGeneric;
  f.Architecture = "amd64";
  return f;
}

const cpu::Features kAll = features(true, true, true, true);
const cpu::Features kAVX2NoFMA = features(true, true, false, false);
const cpu::Features kAVX2 = features(true, true, true, false);
const cpu::Features kSSE2 = features(false, false, false, false);
// Differs from kAll only in ForceGeneric, so a different pick comes from that flag alone.
const cpu::Features kGeneric = features(true, true, true, true, true);

// Gives an empty list both before anything is published and for a size with no entries.
std::vector<std::string> order(const Registry& r, std::int64_t size) {
  std::vector<std::string> out;
  if (const auto* s = r.snapshot()) {
    if (const auto* l = s->find(size)) {
      for (const auto& e : l->entries) out.push_back(e.Signature);
    }
  }
  return out;
}

TEST(Registry, OrderAndSelection) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> order;
    std::vector<std::pair<cpu::Features, std::string>> picks;  // "" = null
  };
  // Lookup takes the first entry in list order that has a usable level and a priority of at least
  // 0. In the third case z70 has the lowest priority but rank 4, so it leads; z85 is ranked 3 and
  // falls between 90 and 80. With kAVX2 both level 4 entries are passed over and a90 is picked.
  const Case cases[] = {
      {"rank then priority; AVX2 needs FMA",
       {entry("a90", 3, 90), entry("g50", 0, 50), entry("a80", 3, 80)},
       {"a90", "a80", "g50"},
       {{kAll, "a90"}, {kAVX2NoFMA, "g50"}, {kSSE2, "g50"}, {kGeneric, "g50"}}},
      {"ties keep registration order",
       {entry("first", 2, 10), entry("second", 2, 10), entry("third", 2, 10)},
       {"first", "second", "third"},
       {{kAll, "first"}, {kSSE2, ""}}},
      {"ranked among AVX2, runs only with AVX-512",
       {entry("a90", 3, 90), entry("z85", 4, 85, 3), entry("a80", 3, 80), entry("z70", 4, 70)},
       {"z70", "a90", "z85", "a80"},
       {{kAll, "z70"}, {kAVX2, "a90"}}},
      {"negative priority is never selected",
       {entry("neg", 0, -1)},
       {"neg"},
       {{kAll, ""}, {kGeneric, ""}}},
      {"force generic takes the first usable generic entry",
       {entry("a", 3, 90), entry("gneg", 0, -1, 2), entry("g1", 0, 5), entry("g2", 0, 5)},
       {"a", "gneg", "g1", "g2"},
       {{kGeneric, "g1"}, {kAll, "a"}}},
      {"force generic without a generic entry",
       {entry("s", 1, 10), entry("a", 3, 10)},
       {"a", "s"},
       {{kGeneric, ""}, {kSSE2, "s"}}},
      {"NEON and unknown levels never run here",
       {entry("neon", 5, 100), entry("six", 6, 100), entry("g", 0, 1)},
       {"six", "neon", "g"},
       {{kAll, "g"}}},
      {"below generic ranks last whatever its level",
       {entry("low", 4, 1000, 0, true), entry("g", 0, 1), entry("s", 2, 1)},
       {"s", "g", "low"},
       {{kAll, "s"}, {kSSE2, "g"}}},
  };
  for (const auto& c : cases) {
    auto r = NewCodeletRegistry<Complex64>();
    for (const auto& e : c.entries) r->Register(e);
    EXPECT_EQ(order(*r, 16), c.order) << c.what;
    for (const auto& [f, want] : c.picks) {
      const Entry* got = r->Lookup(16, f);
      // A null result becomes an empty string, so a missing entry and a found one share one
      // comparison.
      EXPECT_EQ(got ? got->Signature : "", want) << c.what;
    }
    // Size 32 is never registered, and entries of size 16 must not answer for it.
    EXPECT_EQ(r->Lookup(32, kAll), nullptr) << c.what;
  }
}

TEST(Registry, EmptyUntilCreatedAndFilled) {
  Registry r;
  // The snapshot is null until Create or a first Register publishes one, and Lookup must cope with
  // that.
  EXPECT_EQ(r.snapshot(), nullptr);
  EXPECT_EQ(r.Lookup(16, kAll), nullptr);
  r.Create();
  ASSERT_NE(r.snapshot(), nullptr);
  EXPECT_TRUE(r.snapshot()->bySize.empty());
  // Nothing is validated: size 0 and a null function are stored as given.
  Entry odd = entry("zero", 0, 0, 0, false, 0);
  odd.Forward = nullptr;
  r.Register(odd);
  ASSERT_NE(r.Lookup(0, kAll), nullptr);
  EXPECT_EQ(r.Lookup(0, kAll)->Forward, nullptr);
  // The process registries exist from the start and are empty until the registration runs.
  InitRegistries();
  ASSERT_NE(Registry64.value.snapshot(), nullptr);
  ASSERT_NE(Registry128.value.snapshot(), nullptr);
  EXPECT_EQ(Registry64.value.Lookup(16, kAll), nullptr);
}

// A reader's entry and snapshot stay valid and unchanged while later registrations publish new
// ones; the sizes are kept sorted for the binary search.
TEST(Registry, PublishedSnapshotsNeverChange) {
  Registry r;
  // Register needs no prior Create: the snapshot and the lookup below already see this entry.
  r.Register(entry("g", 0, 10));
  const Registry::Snapshot* old = r.snapshot();
  const Entry* held = r.Lookup(16, kAll);
  ASSERT_NE(held, nullptr);
  // Sizes come unsorted, and 16 occurs again: s16 has priority 20 against 10 for g, so it goes
  // ahead of g in the new list while the old list keeps g alone.
  for (std::int64_t size : {64, 8, 4096, 16, 2, 384}) {
    r.Register(entry("s" + std::to_string(size), 0, 20, 0, false, size));
  }
  // Both pointers predate six more registrations, so reading them requires the registry to keep
  // replaced snapshots and their entries alive.
  EXPECT_EQ(held->Signature, "g");
  ASSERT_EQ(old->bySize.size(), 1u);
  EXPECT_EQ(old->find(16)->entries.size(), 1u);
  EXPECT_EQ(r.Lookup(16, kAll)->Signature, "s16");
  std::vector<std::int64_t> sizes;
  for (const auto& [s, l] : r.snapshot()->bySize) sizes.push_back(s);
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{2, 8, 16, 64, 384, 4096}));
  EXPECT_EQ(order(r, 16), (std::vector<std::string>{"s16", "g"}));
}

TEST(CPUSupports, Levels) {
  struct Case {
    cpu::Features f;
    bool want[7];  // levels 0..6
  };
  // Level 3 needs both AVX2 and FMA, and forcing generic leaves level 0 alone. Level 5 is refused
  // in these rows because none of them sets HasNEON.
  const Case cases[] = {
      {kAll, {true, true, true, true, true, false, false}},
      {kAVX2, {true, true, true, true, false, false, false}},
      {kAVX2NoFMA, {true, true, true, false, false, false, false}},
      {kSSE2, {true, true, false, false, false, false, false}},
      {kGeneric, {true, false, false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    for (int level = 0; level < 7; ++level) {
      EXPECT_EQ(CPUSupports(c.f, static_cast<fftypes::SIMDLevel>(level)), c.want[level]) << level;
    }
  }
  // Architecture stays amd64 here, so the answer must follow HasNEON and not the architecture
  // string.
  cpu::Features neon = kSSE2;
  neon.HasNEON = true;
  EXPECT_TRUE(CPUSupports(neon, fftypes::SIMDNEON));
  // FMA without AVX2 is no AVX2 level either.
  cpu::Features fmaOnly = kSSE2;
  fmaOnly.HasFMA = true;
  EXPECT_FALSE(CPUSupports(fmaOnly, fftypes::SIMDAVX2));
}

// Writers lose nothing and readers, running all the while, only ever see whole, ordered lists.
TEST(Registry, ConcurrentRegisterAndLookup) {
  CodeletRegistry<Complex128> r;
  // Readers dereference the snapshot without a null check, so one must be published before they
  // start.
  r.Create();
  constexpr int kWriters = 8;
  constexpr int kPerWriter = 100;
  constexpr int kSizes = 7;
  std::atomic<bool> done{false};
  std::atomic<long> bad{0};
  auto reader = [&] {
    while (!done.load(std::memory_order_acquire)) {
      const auto* s = r.snapshot();
      for (const auto& [size, list] : s->bySize) {
        // Priorities are unique per registration and the list is ordered by them.
        for (std::size_t i = 1; i < list->entries.size(); ++i) {
          // Priorities must fall strictly, so a duplicated entry counts as bad as well as a
          // misplaced one.
          if (list->entries[i - 1].Priority <= list->entries[i].Priority) ++bad;
        }
        for (const auto& e : list->entries) {
          if (e.Size != size || e.Signature != "p" + std::to_string(e.Priority)) ++bad;
        }
        // Lookup may read a newer snapshot than s, so only the size of its pick is checked. A list
        // may briefly hold p0 alone, which means priority 0 must be selectable.
        const auto* got = r.Lookup(size, kAll);
        if (got == nullptr || got->Size != size) ++bad;
      }
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) readers.emplace_back(reader);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&r, w] {
      for (int i = 0; i < kPerWriter; ++i) {
        // Ids run from 0 to 799 without repeats, and the size follows from the id: w = 2 and i = 5
        // give 205, 205 % 7 is 2, and 4 << 2 is 16. All writers thus compete for the same seven
        // sizes, 4 to 256.
        const int id = w * kPerWriter + i;
        CodeletEntry<Complex128> e;
        e.Size = 4 << (id % kSizes);
        e.Priority = id;
        e.Signature = "p" + std::to_string(id);
        r.Register(e);
      }
    });
  }
  for (auto& t : writers) t.join();
  // Set only after the writers are joined, so readers may overlap every registration.
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
  std::set<std::int64_t> seen;
  for (const auto& [size, list] : r.snapshot()->bySize) {
    for (const auto& e : list->entries) seen.insert(e.Priority);
  }
  // An update lost between two writers would leave fewer than 800 distinct priorities.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kPerWriter));
}

}  // namespace
}  // namespace ostrel::fft::registry
