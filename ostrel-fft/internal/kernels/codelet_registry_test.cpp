// The registries as the load leaves them: every registered entry runs (where this processor
// has its level) in both directions with the table its hooks call for, and refuses views one
// short; the record agrees with the registries. Orders, counts and lookups are diffed against
// golden files by the fft_registry_dump tests.

#include "ostrel-fft/internal/kernels/codelet_registry.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::kernels {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;

// Detections that the first registration ran; the load must run none.
int detectionsDuringLoad = -1;

// The function-local static runs the load on the first call and makes later calls do nothing, so
// the tests and the parameter generator can each call this first, in whatever order they run.
void loadOnce() {
  static const bool done = [] {
    registry::InitRegistries();
    // Taken after InitRegistries, so the difference counts only the detections that
    // InitCodeletRegistration itself causes.
    const int before = cpu::ProcessDetections();
    InitCodeletRegistration();
    detectionsDuringLoad = cpu::ProcessDetections() - before;
    return true;
  }();
  (void)done;
}

template <class C>
registry::CodeletRegistry<C>& registryOf() {
  // The two registries have different types, so the branch must be resolved at compile time: a
  // plain if would have to compile both returns for one C.
  if constexpr (std::is_same_v<C, Complex64>) {
    return registry::Registry64.value;
  } else {
    return registry::Registry128.value;
  }
}

// Looks an entry up by size, then by a linear scan for the exact signature. Null means there is no
// snapshot, no list for the size or no such signature; callers assert on it before they
// dereference.
template <class C>
const registry::CodeletEntry<C>* findEntry(std::int64_t size, std::string_view signature) {
  const auto* snap = registryOf<C>().snapshot();
  const auto* list = snap != nullptr ? snap->find(size) : nullptr;
  if (list == nullptr) return nullptr;
  for (const auto& e : list->entries) {
    if (e.Signature == signature) return &e;
  }
  return nullptr;
}

// Checks both directions: each record must find its entry, and the totals must match. With
// signatures unique per registry, equal totals leave no room for an entry that was never recorded.
TEST(CodeletRegistration, RecordMatchesRegistriesAndLoadDetectsNothing) {
  loadOnce();
  EXPECT_EQ(detectionsDuringLoad, 0) << "registration must not look at the processor";
  const auto records = RegistrationRecords();
  // One set per registry, since the same signature may stand once in each.
  std::set<std::string> seen64, seen128;
  std::size_t n64 = 0, n128 = 0;
  for (const RegistrationRecord& r : records) {
    const bool is64 = r.Registry == "Registry64";
    ASSERT_TRUE(is64 || r.Registry == "Registry128") << r.Registry;
    auto& seen = is64 ? seen64 : seen128;
    EXPECT_TRUE(seen.insert(std::string(r.Signature)).second)
        << "signature twice in " << r.Registry << ": " << r.Signature;
    // The signature spells the size and the level it runs at.
    const std::string prefix = "dit" + std::to_string(r.Size) + "_";
    // The underscores make size and level match as whole words: size 32 gives the prefix "dit32_",
    // which a signature starting "dit32768_" does not satisfy.
    const std::string suffix = "_" + std::string(fftypes::String(r.Level));
    EXPECT_EQ(r.Signature.substr(0, prefix.size()), prefix) << r.Signature;
    EXPECT_TRUE(r.Signature.ends_with(suffix)) << r.Signature;
    (is64 ? n64 : n128)++;
    auto agrees = [&r](const auto* e) {
      // Leaves only the lambda when it fails: the null pointer is not read below, and the loop
      // goes on to the next record.
      ASSERT_NE(e, nullptr) << r.Signature;
      EXPECT_EQ(e->Algorithm, fftypes::KernelDIT);
      EXPECT_EQ(e->Priority, r.Priority);
      EXPECT_EQ(registry::Rank(*e), r.Rank);
      EXPECT_NE(e->Forward, nullptr);
      EXPECT_NE(e->Inverse, nullptr);
      // EntryTwiddleTable uses the hooks only when both are set, so a lone one would be silently
      // ignored.
      EXPECT_EQ(e->TwiddleSize == nullptr, e->PrepareTwiddle == nullptr) << r.Signature;
    };
    if (is64) {
      agrees(findEntry<Complex64>(r.Size, r.Signature));
    } else {
      agrees(findEntry<Complex128>(r.Size, r.Signature));
    }
  }
  // Nothing but the recorded entries stands in the registries.
  auto total = [](const auto& reg) {
    std::size_t n = 0;
    for (const auto& [size, list] : reg.snapshot()->bySize) n += list->entries.size();
    return n;
  };
  EXPECT_EQ(total(registry::Registry64.value), n64);
  EXPECT_EQ(total(registry::Registry128.value), n128);
  // A second call of the load step registers nothing more.
  InitCodeletRegistration();
  // The span taken earlier keeps its old length, so a fresh call is needed to see growth.
  EXPECT_EQ(RegistrationRecords().size(), records.size());
}

// One registered entry, by its place in the record.
class EveryEntry : public ::testing::TestWithParam<std::size_t> {
 protected:
  template <class C>
  void run(const RegistrationRecord& r) {
    const auto* e = findEntry<C>(r.Size, r.Signature);
    ASSERT_NE(e, nullptr);
    // Must come before the first call through the entry: executing instructions the processor
    // lacks would kill the whole test program.
    if (!registry::CPUSupports(cpu::DetectFeatures(), e->SIMDLevel)) {
      GTEST_SKIP() << "this processor lacks level " << fftypes::String(e->SIMDLevel) << " of "
                   << e->Signature;
    }
    const auto n = static_cast<std::size_t>(e->Size);
    // The seed depends only on the size, so a failure repeats with the same input, and both
    // directions transform the same values.
    const std::vector<C> input = testkit::RandomInput<C>(e->Size, 22 + n);
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(inverse ? "inverse" : "forward");
      const auto fn = inverse ? e->Inverse : e->Forward;
      // Built anew for each direction, because the prepare hook is told the direction and may fill
      // a different table.
      const std::vector<C> twiddle = EntryTwiddleTable(*e, inverse);
      testkit::CanaryArray<C> dst(n), scratch(n);
      ASSERT_TRUE(fn(dst.View(), input, twiddle, scratch.View()));
      EXPECT_TRUE(dst.GuardsIntact());
      EXPECT_TRUE(scratch.GuardsIntact());
      EXPECT_TRUE(testkit::MatchesReference<C>(dst.ConstView(), input, inverse));

      // Each view one short: refused, nothing written.
      const std::size_t tw = twiddle.size();
      struct Case {
        const char* view;
        std::size_t dst, src, twiddle, scratch;
      };
      // Each case shortens a single view, so a refusal can be pinned on that view's check. The
      // twiddle length starts from the table's real size, which a hook may set to something other
      // than n.
      const Case cases[] = {{"dst", n - 1, n, tw, n},
                            {"src", n, n - 1, tw, n},
                            {"twiddle", n, n, tw - 1, n},
                            {"scratch", n, n, tw, n - 1}};
      for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // The arrays are allocated at the shortened length, so a write to the missing last element
        // lands in a guard. The snapshots are taken before the call and compared after it.
        testkit::CanaryArray<C> d(c.dst), s(c.scratch);
        const testkit::CanaryArray<C> in(std::span<const C>(input).first(c.src));
        const testkit::CanaryArray<C> t(std::span<const C>(twiddle).first(c.twiddle));
        const auto dSnap = d.Snapshot(), sSnap = s.Snapshot();
        EXPECT_FALSE(fn(d.View(), in.ConstView(), t.ConstView(), s.View()));
        EXPECT_TRUE(d.Unchanged(dSnap));
        EXPECT_TRUE(s.Unchanged(sSnap));
      }
    }
  }
};

TEST_P(EveryEntry, TransformsWithinBoundAndRefusesShortViews) {
  loadOnce();
  const auto records = RegistrationRecords();
  // Stops the test before an index outside the record is used.
  ASSERT_LT(GetParam(), records.size());
  const RegistrationRecord& r = records[GetParam()];
  SCOPED_TRACE(std::string(r.Registry) + " " + std::string(r.Signature));
  if (r.Registry == "Registry64") {
    run<Complex64>(r);
  } else {
    run<Complex128>(r);
  }
}

// Googletest evaluates the generator before it runs a test, so the load has to happen here;
// otherwise the record would still be empty and no cases would exist.
std::vector<std::size_t> recordIndices() {
  loadOnce();
  std::vector<std::size_t> v(RegistrationRecords().size());
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = i;
  return v;
}

INSTANTIATE_TEST_SUITE_P(Registered, EveryEntry, ::testing::ValuesIn(recordIndices()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // Dropping the eight letters of "Registry" leaves "64" or "128" as the
                           // prefix, which keeps case names unique when both registries hold the
                           // same signature.
                           const RegistrationRecord& r = RegistrationRecords()[info.param];
                           return std::string(r.Registry.substr(8)) + "_" +
                                  std::string(r.Signature);
                         });

}  // namespace
}  // namespace ostrel::fft::kernels
