// The chorus module's audio thread against the heap: process calls, with automation, program
// changes and a state load that restarts the engine, neither allocate nor free, also while
// another thread creates and releases instances of every class. Linked with the whole module
// (binding, host-facing objects, chorus) and driven through the host interfaces as a host would.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/vst3/realtime/allocation_probe.hpp"
#include "harmel/include/vst3/vst3.hpp"
#include "harmel/pkg/plugin/cbridge/entry_points.hpp"
#include "harmel/tests/host/fake_process_data.hpp"
#include "harmel/tests/host/fake_stream.hpp"
#include "harmel/tests/host/host_ref.hpp"

namespace tarvinchorus::testing {
namespace {

namespace vst3abi = harmel::vst3abi;
using harmel::tests::host::FakeBlock;
using harmel::tests::host::FakeParameterChanges;
using harmel::tests::host::FakeStream;
using harmel::tests::host::Ref;
using vst3abi::kResultOk;

constexpr int32_t kBlock = 256;
constexpr vst3abi::ParamID kSpeed = 0;
constexpr vst3abi::ParamID kDepth = 2;
constexpr vst3abi::ParamID kMix = 3;
constexpr vst3abi::ParamID kProgram = 5;

// The identifiers of the factory's classes, in factory order.
std::vector<std::array<uint8_t, 16>> classIDs() {
  Ref<vst3abi::IPluginFactory> factory(GetPluginFactory());
  std::vector<std::array<uint8_t, 16>> ids;
  for (int32_t i = 0; i < factory->lpVtbl->countClasses(factory.get()); ++i) {
    vst3abi::PClassInfo info{};
    if (factory->lpVtbl->getClassInfo(factory.get(), i, &info) != kResultOk) continue;
    std::array<uint8_t, 16> id{};
    std::memcpy(id.data(), info.cid, id.size());
    ids.push_back(id);
  }
  return ids;
}

// One chorus instance, initialised, set up for stereo blocks of kBlock at 48 kHz, active and
// processing.
struct Chorus {
  Ref<vst3abi::IComponent> component;
  Ref<vst3abi::IAudioProcessor> processor;
  Ref<vst3abi::IEditController> controller;

  explicit Chorus(const std::array<uint8_t, 16>& cid) {
    Ref<vst3abi::IPluginFactory> factory(GetPluginFactory());
    void* obj = nullptr;
    if (factory->lpVtbl->createInstance(factory.get(), reinterpret_cast<const char*>(cid.data()),
                                        reinterpret_cast<const char*>(vst3abi::IComponent_iid),
                                        &obj) != kResultOk) {
      return;
    }
    component = Ref<vst3abi::IComponent>(static_cast<vst3abi::IComponent*>(obj));
    processor = query<vst3abi::IAudioProcessor>(vst3abi::IAudioProcessor_iid);
    controller = query<vst3abi::IEditController>(vst3abi::IEditController_iid);
    vst3abi::ProcessSetup setup{vst3abi::kRealtime, vst3abi::kSample32, kBlock, 48000};
    ok = component->lpVtbl->initialize(component.get(), nullptr) == kResultOk &&
         processor->lpVtbl->setupProcessing(processor.get(), &setup) == kResultOk &&
         component->lpVtbl->setActive(component.get(), 1) == kResultOk &&
         processor->lpVtbl->setProcessing(processor.get(), 1) == kResultOk;
  }
  ~Chorus() {
    if (!ok) return;
    (void)processor->lpVtbl->setProcessing(processor.get(), 0);
    (void)component->lpVtbl->setActive(component.get(), 0);
    (void)component->lpVtbl->terminate(component.get());
  }

  template <class T>
  Ref<T> query(const vst3abi::TUID iid) {
    void* obj = nullptr;
    if (component->lpVtbl->queryInterface(component.get(), iid, &obj) != kResultOk) return {};
    return Ref<T>(static_cast<T*>(obj));
  }

  int32_t Process(FakeBlock& block) {
    return processor->lpVtbl->process(processor.get(), &block.data);
  }

  std::vector<uint8_t> SaveState() {
    FakeStream s;
    (void)component->lpVtbl->getState(component.get(), s.get());
    return s.data;
  }
  int32_t LoadState(const std::vector<uint8_t>& bytes) {
    FakeStream s(bytes);
    return component->lpVtbl->setState(component.get(), s.get());
  }

  bool ok = false;
};

// A block of stereo input with its output buffers, and changes at several offsets.
struct Blocks {
  FakeBlock plain{kBlock, 2, 0.25f};
  FakeBlock automated{kBlock, 2, 0.25f};
  FakeBlock programmed{kBlock, 2, 0.25f};
  FakeParameterChanges automation;
  FakeParameterChanges programChange;

  Blocks() {
    automation.Add(kDepth, {{0, 0.2}, {64, 0.4}, {200, 0.9}});
    automation.Add(kMix, {{64, 0.7}, {128, 0.1}});
    automation.Add(kSpeed, {{100, 0.6}});
    automated.data.inputParameterChanges = automation.get();
    programChange.Add(kProgram, {{32, 4.0 / 8}});
    programChange.Add(kDepth, {{32, 0.5}, {160, 0.3}});
    programmed.data.inputParameterChanges = programChange.get();
  }
};

// The probe itself: it sees the watched thread's allocations and frees, of both kinds.
TEST(ChorusRealtime, ProbeCountsNewDeleteMallocAndFree) {
  WatchThisThread();
  // Called through volatile function pointers: compilers elide allocation pairs they can see.
  void* (*volatile allocateObject)(std::size_t) = &::operator new;
  void (*volatile freeObject)(void*) noexcept = &::operator delete;
  void* (*volatile allocateArray)(std::size_t) = &::operator new[];
  void (*volatile freeArray)(void*) noexcept = &::operator delete[];
  void* (*volatile allocateRaw)(std::size_t) noexcept = &std::malloc;
  void (*volatile freeRaw)(void*) noexcept = &std::free;
  freeObject(allocateObject(24));
  freeArray(allocateArray(48));
  freeRaw(allocateRaw(24));
  const AllocationCounts counts = StopWatching();
  EXPECT_EQ(counts.allocations, 3);
  EXPECT_EQ(counts.frees, 3);
}

TEST(ChorusRealtime, ProcessCallsNeitherAllocateNorFree) {
  const auto ids = classIDs();
  ASSERT_EQ(ids.size(), 3u);
  for (size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(k);
    Chorus chorus(ids[k]);
    ASSERT_TRUE(chorus.ok);
    Chorus other(ids[k]);  // a state of its own: another random seed
    ASSERT_TRUE(other.ok);
    const std::vector<uint8_t> otherState = other.SaveState();
    Blocks b;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(chorus.Process(b.plain), kResultOk);  // warm-up

    const auto watchedBlocks = [&](const char* what, auto&& run) {
      SCOPED_TRACE(what);
      WatchThisThread();
      run();
      const AllocationCounts counts = StopWatching();
      EXPECT_EQ(counts.allocations, 0);
      EXPECT_EQ(counts.frees, 0);
    };
    watchedBlocks("plain blocks", [&] {
      for (int i = 0; i < 8; ++i) EXPECT_EQ(chorus.Process(b.plain), kResultOk);
    });
    watchedBlocks("automation", [&] {
      for (int i = 0; i < 8; ++i) EXPECT_EQ(chorus.Process(b.automated), kResultOk);
    });
    watchedBlocks("program changes in the block", [&] {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(chorus.Process(b.programmed), kResultOk);
    });
    // A program the controller selects while processing is carried out by the next block.
    ASSERT_EQ(chorus.controller->lpVtbl->setParamNormalized(chorus.controller.get(), kProgram,
                                                            7.0 / 8),
              kResultOk);
    watchedBlocks("a pending program", [&] { EXPECT_EQ(chorus.Process(b.plain), kResultOk); });
    EXPECT_DOUBLE_EQ(chorus.controller->lpVtbl->getParamNormalized(chorus.controller.get(),
                                                                   kProgram),
                     7.0 / 8);
    // The loaded seed restarts the engine on the audio thread at its next block.
    ASSERT_EQ(chorus.LoadState(otherState), kResultOk);
    watchedBlocks("the engine restart after a state load", [&] {
      for (int i = 0; i < 2; ++i) EXPECT_EQ(chorus.Process(b.automated), kResultOk);
    });
  }
}

// One thread processes while another creates, initialises, processes with and releases
// instances of all three classes: the processing thread still neither allocates nor frees, and
// no instance is ever torn down inside its process calls. The released instances are freed
// while it keeps processing back to back: after a few main-thread calls the module's live heap
// is back within one instance of where it was. Run under ThreadSanitizer as well.
TEST(ChorusRealtime, ProcessingBesideInstanceChurn) {
  const auto ids = classIDs();
  ASSERT_EQ(ids.size(), 3u);
  Chorus playing(ids[0]);
  ASSERT_TRUE(playing.ok);
  // A main-thread call into the playing instance, once the processing thread has run two more
  // blocks (so every call it had open before has ended).
  std::atomic<int64_t> blocks{0};
  const auto mainThreadCallAfterTwoBlocks = [&] {
    const int64_t seen = blocks.load();
    while (blocks.load() < seen + 2) std::this_thread::yield();
    (void)playing.controller->lpVtbl->getParamNormalized(playing.controller.get(), kMix);
  };
  const auto settledHeap = [&] {
    for (int i = 0; i < 3; ++i) mainThreadCallAfterTwoBlocks();
    return LiveHeapBytes();
  };
  std::atomic<bool> warm{false};
  std::atomic<bool> stop{false};
  std::atomic<int32_t> failures{0};
  AllocationCounts counts;
  std::thread audio([&] {
    Blocks b;
    for (int i = 0; i < 4; ++i) (void)playing.Process(b.automated);
    WatchThisThread();
    warm = true;
    while (!stop.load()) {
      FakeBlock& block = (blocks.load() % 2 == 0) ? b.plain : b.automated;
      if (playing.Process(block) != kResultOk) failures.fetch_add(1);
      blocks.fetch_add(1);
    }
    counts = StopWatching();
  });
  while (!warm.load()) std::this_thread::yield();
  const int64_t before = settledHeap();
  int64_t oneInstance = 0;
  {
    Chorus measured(ids[0]);
    oneInstance = LiveHeapBytes() - before;
  }
  for (int round = 0; round < 100; ++round) {
    for (const auto& id : ids) {
      Chorus churn(id);
      if (!churn.ok) failures.fetch_add(1);
      FakeBlock block(kBlock, 2, 0.5f);
      if (churn.Process(block) != kResultOk) failures.fetch_add(1);
      if (churn.LoadState(playing.SaveState()) != kResultOk) failures.fetch_add(1);
    }
  }
  // Enough blocks beside the churn that a release inside a process call would have shown.
  while (blocks.load() < 200) std::this_thread::yield();
  const int64_t after = settledHeap();
  EXPECT_GT(oneInstance, 0);
  EXPECT_LE(after - before, oneInstance) << "before " << before << ", after " << after;
  stop = true;
  audio.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.frees, 0);
}

}  // namespace
}  // namespace tarvinchorus::testing
