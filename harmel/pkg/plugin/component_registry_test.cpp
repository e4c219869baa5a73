/*
 * Checks the registry that maps numeric ids to component entries, both directly and through the
 * Go* entry functions that take such an id. Most tests create a Registered, which keeps one
 * component registered for its scope, while Handler plays the host and counts the references and
 * calls it receives. The later tests cover lifetime: a release ends the component at once for new
 * lookups, but a lookup already open keeps it usable, and a later registration or main-thread call
 * frees it. The id counter carries on from test to test, so ids are compared with each other and
 * not with fixed numbers.
 */
#include "harmel/pkg/plugin/component_registry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>

#include "harmel/pkg/plugin/binding_testing.hpp"
#include "harmel/pkg/plugin/component_entries.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"
#include "harmel/pkg/vst3/error.hpp"

namespace harmel::plugin {
namespace {

using testing::RecordingProcessor;
using testing::Registered;

class ComponentRegistry : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so the mark is set repeatedly within one process.
  void SetUp() override { MarkModuleInitComplete(); }
};

// A host handler counting its references and calls; IComponentHandler2 optional.
struct Handler {
  static const vst3abi::IComponentHandlerVtbl kVtbl;
  static const vst3abi::IComponentHandler2Vtbl kVtbl2;

  // Has to stay the first member: of() casts the interface pointer straight to Handler, which is
  // right only at offset 0.
  vst3abi::IComponentHandler base{&kVtbl};
  vst3abi::IComponentHandler2 base2{&kVtbl2};
  bool offer2 = true;
  vst3abi::tresult dirtyAnswer = 0;
  // refs starts at 0 because the test owns the Handler on its stack. It counts just the references
  // taken by the code under test, so 0 means that all were given back, and nothing is deleted at
  // that point.
  int addRefs = 0, releases = 0, refs = 0, begins = 0, performs = 0, ends = 0, restarts = 0,
      dirty = 0;
  // Stays true once set, so it reveals a dip to zero that a later ref() would hide in the final
  // count.
  bool hitZero = false;

  static Handler* of(vst3abi::IComponentHandler* h) { return reinterpret_cast<Handler*>(h); }
  static Handler* of2(vst3abi::IComponentHandler2* h) {
    // base2 lies inside the Handler, so its offset is subtracted to get back to the start. Both
    // interfaces thus share one set of counters.
    return reinterpret_cast<Handler*>(reinterpret_cast<char*>(h) - offsetof(Handler, base2));
  }
  uint32_t ref() {
    ++addRefs;
    return static_cast<uint32_t>(++refs);
  }
  uint32_t unref() {
    ++releases;
    if (--refs == 0) hitZero = true;
    return static_cast<uint32_t>(refs);
  }
};

const vst3abi::IComponentHandlerVtbl Handler::kVtbl = {
    [](vst3abi::IComponentHandler* h, const vst3abi::TUID iid, void** o) -> vst3abi::tresult {
      // A successful query hands out a counted reference that the caller must release. A refused
      // one stores null and counts nothing.
      if (of(h)->offer2 && vst3abi::TUIDEquals(iid, vst3abi::IComponentHandler2_iid)) {
        of(h)->ref();
        *o = &of(h)->base2;
        return 0;
      }
      *o = nullptr;
      return vst3abi::kNoInterface;
    },
    [](vst3abi::IComponentHandler* h) { return of(h)->ref(); },
    [](vst3abi::IComponentHandler* h) { return of(h)->unref(); },
    [](vst3abi::IComponentHandler* h, vst3abi::ParamID) -> vst3abi::tresult {
      ++of(h)->begins;
      return 0;
    },
    [](vst3abi::IComponentHandler* h, vst3abi::ParamID, double) -> vst3abi::tresult {
      ++of(h)->performs;
      return 0;
    },
    [](vst3abi::IComponentHandler* h, vst3abi::ParamID) -> vst3abi::tresult {
      ++of(h)->ends;
      return 0;
    },
    [](vst3abi::IComponentHandler* h, int32_t flags) -> vst3abi::tresult {
      // Counts only when the flags equal kLatencyChanged exactly; a combination with other flags
      // would not be counted.
      if (flags == vst3abi::kLatencyChanged) ++of(h)->restarts;
      return 0;
    },
};

// Only the reference calls and the dirty call have functions here. The code under test must not
// use the null slots, as a call through one would crash.
const vst3abi::IComponentHandler2Vtbl Handler::kVtbl2 = {
    nullptr,
    [](vst3abi::IComponentHandler2* h) { return of2(h)->ref(); },
    [](vst3abi::IComponentHandler2* h) { return of2(h)->unref(); },
    [](vst3abi::IComponentHandler2* h, vst3abi::TBool) -> vst3abi::tresult {
      ++of2(h)->dirty;
      return of2(h)->dirtyAnswer;
    },
    nullptr,
    nullptr,
    nullptr,
};
static_assert(offsetof(Handler, base) == 0);

TEST_F(ComponentRegistry, IdsCountUpAndAreNeverReused) {
  // Declared outside the block so that the ids are still known after both registrations have
  // ended.
  uintptr_t first = 0, second = 0;
  {
    Registered a(std::make_shared<RecordingProcessor>());
    Registered b(std::make_shared<RecordingProcessor>());
    first = a.id;
    second = b.id;
    EXPECT_GE(first, 1u);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(getComponent(first), a.entry);
    EXPECT_EQ(getComponent(second), b.entry);
  }
  Registered c(std::make_shared<RecordingProcessor>());
  // If the first two ids were 5 and 6, this one is 7, although both earlier components are already
  // gone.
  EXPECT_EQ(c.id, second + 1);
  EXPECT_EQ(detail::componentTableLength(), 1u);  // live components only
  EXPECT_EQ(getComponent(first), nullptr);
  EXPECT_EQ(getComponent(second), nullptr);
  EXPECT_EQ(getComponent(0), nullptr);
  EXPECT_EQ(getComponent(c.id + 1), nullptr);
  // The largest possible id must be answered like any other unknown one.
  EXPECT_EQ(getComponent(static_cast<uintptr_t>(-1)), nullptr);
  // Removing an id that is already gone, or was never given out, answers null and changes nothing.
  EXPECT_EQ(unregisterComponent(first), nullptr);
  EXPECT_EQ(unregisterComponent(0), nullptr);
}

TEST_F(ComponentRegistry, AnEntryFoundStaysValidAfterItsRemoval) {
  auto r = std::make_unique<Registered>(std::make_shared<RecordingProcessor>());
  const uintptr_t id = r->id;
  std::shared_ptr<componentWrapper> found = getComponent(id);
  r.reset();  // removes id; the impl and entry of the fixture are dropped too
  EXPECT_EQ(getComponent(id), nullptr);
  ASSERT_TRUE(found);
  // Calls through the entry instead of only testing the pointer, which shows that the component
  // behind it is alive as well.
  EXPECT_EQ(found->component->GetParameterCount(), 2);
}

TEST_F(ComponentRegistry, UnknownIdsGetTheirAnswers) {
  uintptr_t released = 0;
  {
    Registered r(std::make_shared<RecordingProcessor>());
    released = r.id;
  }
  // Covers zero, an id that was used and removed, and one far beyond those handed out: with
  // released at 4, the ids are 0, 4 and 1004.
  for (uintptr_t id : {uintptr_t{0}, released, released + 1000}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(GoComponentInitialize(id, nullptr), 1);
    EXPECT_EQ(GoComponentSetActive(id, 1), 1);
    EXPECT_EQ(GoComponentGetBusCount(id, 0, 0), 0);
    EXPECT_EQ(GoAudioGetLatencySamples(id), 0u);
    EXPECT_EQ(GoAudioProcess(id, nullptr), 1);
    EXPECT_EQ(GoEditControllerGetParameterCount(id), 0);
    // Without a component the conversions return their input unchanged, even 7.5, which lies
    // outside the normalized range.
    EXPECT_EQ(GoEditControllerNormalizedParamToPlain(id, 0, 0.3), 0.3);
    EXPECT_EQ(GoEditControllerPlainParamToNormalized(id, 0, 7.5), 7.5);
    EXPECT_EQ(GoEditControllerGetParamNormalized(id, 0), 0.0);
    EXPECT_EQ(GoEditControllerSetParamNormalized(id, 0, 0.5), 1);
    EXPECT_EQ(GoEditControllerSetComponentHandler(id, nullptr), 1);
    // 77 is a marker: it must survive the failed call, which shows that the output is left
    // untouched.
    uint32_t param = 77;
    EXPECT_EQ(GoGetMIDIControllerAssignment(id, 0, 0, 0, &param), 1);
    EXPECT_EQ(param, 77u);
    GoReleaseComponent(id);  // nothing to release
  }
}

TEST_F(ComponentRegistry, HandlerReferenceDiscipline) {
  Handler h1, h2;
  auto r = std::make_unique<Registered>(std::make_shared<RecordingProcessor>());
  // Setting h1 retains it once, and setting h2 then retains h2 and releases h1. That gives one
  // addRef each and a release for h1 alone.
  ASSERT_EQ(GoEditControllerSetComponentHandler(r->id, &h1.base), 0);
  ASSERT_EQ(GoEditControllerSetComponentHandler(r->id, &h2.base), 0);
  EXPECT_EQ(h1.addRefs, 1);
  EXPECT_EQ(h1.releases, 1);
  EXPECT_EQ(h2.addRefs, 1);
  EXPECT_EQ(h2.releases, 0);

  // The same handler again: retained before the old reference goes, never down to zero.
  ASSERT_EQ(GoEditControllerSetComponentHandler(r->id, &h2.base), 0);
  // The count goes 1, 2, 1. Releasing first would give 1, 0, 1 with the same end value, which is
  // why hitZero is checked too.
  EXPECT_EQ(h2.refs, 1);
  EXPECT_FALSE(h2.hitZero);

  // Uses take their own reference and give it back.
  r->entry->notifyParamBeginEdit(3);
  r->entry->notifyParamPerformEdit(3, 0.5);
  r->entry->notifyParamEndEdit(3);
  r->entry->notifyLatencyChanged();
  EXPECT_EQ(h2.begins + h2.performs + h2.ends + h2.restarts, 4);
  EXPECT_EQ(h2.refs, 1);

  // The final release drops the entry's reference.
  const uintptr_t id = r->id;
  // r still holds the entry here, so the reference must be dropped by the release itself and not
  // by the entry's destruction.
  GoReleaseComponent(id);
  EXPECT_EQ(h2.refs, 0);
  EXPECT_EQ(getComponent(id), nullptr);

  // NULL clears.
  Registered s(std::make_shared<RecordingProcessor>());
  ASSERT_EQ(GoEditControllerSetComponentHandler(s.id, &h1.base), 0);
  ASSERT_EQ(GoEditControllerSetComponentHandler(s.id, nullptr), 0);
  EXPECT_EQ(h1.refs, 0);
  // With no handler set, a notification does nothing. The earlier edits went to h2, so h1 has
  // still seen no begin.
  s.entry->notifyParamBeginEdit(1);
  EXPECT_EQ(h1.begins, 0);
}

TEST_F(ComponentRegistry, DirtyMark) {
  Registered r(std::make_shared<RecordingProcessor>());
  const support::Error notImplemented = vst3::NewError(vst3::ErrNotImplemented);
  EXPECT_TRUE(support::Is(r.entry->markEditorDirty(), notImplemented));  // no handler

  Handler without2;
  // Makes the handler refuse the query, so the entry finds no interface to carry the dirty call.
  without2.offer2 = false;
  r.entry->setComponentHandler(&without2.base);
  EXPECT_TRUE(support::Is(r.entry->markEditorDirty(), notImplemented));

  Handler with2;
  r.entry->setComponentHandler(&with2.base);
  EXPECT_FALSE(r.entry->markEditorDirty());
  EXPECT_EQ(with2.dirty, 1);
  EXPECT_EQ(with2.refs, 1);  // the queried IComponentHandler2 was released again
  // A host that has the interface but answers non-zero is reported with the same error as one that
  // lacks it.
  with2.dirtyAnswer = 1;
  EXPECT_TRUE(support::Is(r.entry->markEditorDirty(), notImplemented));
  // with2 is declared after r and so is destroyed before it; the entry has to give up its
  // reference while the handler still exists.
  r.entry->releaseComponentHandler();
  EXPECT_EQ(with2.refs, 0);
}

TEST_F(ComponentRegistry, FinalReleaseTerminatesOnceAndLogsAFailure) {
  auto p = std::make_shared<RecordingProcessor>();
  Handler h;
  auto r = std::make_unique<Registered>(p);
  r->entry->setComponentHandler(&h.base);
  // Makes the terminate call of the release fail; the text reappears at the end of the log line.
  p->terminateResults.push_back(support::New("refused"));
  ::testing::internal::CaptureStderr();
  GoReleaseComponent(r->id);
  // Compares the whole captured output, so the failure must be logged exactly once and with
  // nothing around it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "harmel: terminate component on final release: refused\n");
  EXPECT_EQ(h.refs, 0);  // released although terminate failed

  // A terminate that succeeded is not repeated by the final release.
  auto q = std::make_shared<RecordingProcessor>();
  Registered s(q);
  // The second call also answers 0 but does not reach the processor. Together with the release,
  // three requests lead to one terminate.
  EXPECT_EQ(GoComponentTerminate(s.id), 0);
  EXPECT_EQ(GoComponentTerminate(s.id), 0);
  GoReleaseComponent(s.id);
  EXPECT_EQ(q->terminateCalls, 1);
}

// Registers a component that only the registry owns; watch sees when it is freed.
uintptr_t registerWatched(std::weak_ptr<RecordingProcessor>& watch) {
  auto processor = std::make_shared<RecordingProcessor>();
  // A weak reference, so that watching does not itself keep the processor alive.
  watch = processor;
  auto impl = std::make_shared<componentImpl>(processor);
  auto entry = std::make_shared<componentWrapper>(impl, impl.get());
  // The entry shares ownership of impl, while impl gets only the entry's plain address.
  impl->wrapper = entry.get();
  return registerComponent(entry);
}

// A call that found a component keeps it whole while the host releases it, and ending that call
// frees nothing: the instance goes at the next writer, never on the reader's thread.
TEST_F(ComponentRegistry, ReleasedComponentOutlivesOpenLookupsAndAWriterFreesIt) {
  std::weak_ptr<RecordingProcessor> watch;
  const uintptr_t id = registerWatched(watch);
  {
    const componentLookup found(id);
    ASSERT_NE(found.get(), nullptr);
    GoReleaseComponent(id);
    // Terminate runs during the release, even though the open lookup delays the freeing.
    EXPECT_EQ(watch.lock()->terminateCalls, 1);
    EXPECT_EQ(componentLookup(id).get(), nullptr);  // later calls find nothing
    EXPECT_EQ(found.get()->component->GetParameterCount(), 2);
  }
  EXPECT_FALSE(watch.expired());  // the reader dropped nothing
  EXPECT_GE(detail::retiredComponentTables(), 1u);
  // Registering changes the table, and with the lookup now closed this also frees what was
  // retired, bringing the count to 0.
  Registered next(std::make_shared<RecordingProcessor>());
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(detail::retiredComponentTables(), 0u);
}

// One call always open (an instance processing back to back): the call open at the release
// ends, a later one is still open, and the next main-thread call frees the released instance.
TEST_F(ComponentRegistry, AMainThreadCallFreesAReleasedComponentBesideLaterOpenCalls) {
  std::weak_ptr<RecordingProcessor> watch;
  const uintptr_t id = registerWatched(watch);
  Registered playing(std::make_shared<RecordingProcessor>());
  // Held in an optional so that it can be closed before openedLater, which normal scope order
  // would not allow.
  std::optional<componentLookup> openAtRelease(std::in_place, playing.id);
  GoReleaseComponent(id);
  // Opened after the release, so it cannot have found the released component and must not delay
  // its freeing.
  const componentLookup openedLater(playing.id);
  openAtRelease.reset();
  EXPECT_FALSE(watch.expired());
  // A plain query on another component is enough to trigger the freeing.
  EXPECT_EQ(GoEditControllerGetParameterCount(playing.id), 2);
  EXPECT_TRUE(watch.expired());
  EXPECT_NE(openedLater.get(), nullptr);
}

TEST_F(ComponentRegistry, ConcurrentLookupsWhileRegistering) {
  Registered stable(std::make_shared<RecordingProcessor>());
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      std::shared_ptr<componentWrapper> e = getComponent(stable.id);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->component->GetParameterCount(), 2);
    }
  });
  // Each pass registers a component and removes it again at once, so the table changes 400 times
  // under the reader.
  for (int i = 0; i < 200; ++i) Registered churn(std::make_shared<RecordingProcessor>());
  // Must come before join(), since the reader loops until it sees the flag.
  stop = true;
  reader.join();
}

}  // namespace
}  // namespace harmel::plugin
