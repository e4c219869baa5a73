// Filling a context for a block must not allocate: this executable counts every allocation.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/process/context.hpp"

namespace {
// On only while an AllocationCounter lives, so set-up and the test framework's own work stay out
// of the count.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// A request for 0 bytes asks malloc for 1: malloc(0) may return null, which would be taken for
// exhaustion here, while operator new has to return a non-null pointer.
void* countedAlloc(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// These replace the global operators for the whole program, so allocations made inside containers
// and the code under test count too. The deletes must be replaced along with them, because memory
// from malloc has to go back through free.
void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace harmel::framework::process {
namespace {

// Counts the allocations made while it lives; no assertion may run inside.
class AllocationCounter {
 public:
  // The count is zeroed before counting starts. Counters share the two globals and so cannot nest:
  // an inner one would zero the outer count and switch counting off when it ends.
  AllocationCounter() {
    allocations.store(0);
    counting.store(true);
  }
  ~AllocationCounter() { counting.store(false); }
  long Count() const { return allocations.load(); }
};

TEST(ContextAllocationTest, FillingAContextForABlockAllocatesNothing) {
  // Set-up, as the binding does it: everything a block needs is made here.
  auto reg = param::NewRegistry();
  for (uint32_t id = 0; id < 4; ++id) ASSERT_TRUE(reg->Add(param::New(id, "P").Build()).ok());
  auto config = bus::NewEffectStereo();
  auto ctx = NewContext(128, reg);  // 128 change slots
  ctx->Buses = NewMultiBusContext(ctx.get(), config);
  for (int dir = 0; dir < 2; ++dir) {
    auto info = config->GetBusInfo(bus::MediaTypeAudio, dir, 0);
    ASSERT_TRUE(info);
    auto& views = dir == 0 ? ctx->Buses->InputBuses : ctx->Buses->OutputBuses;
    // The view and its shared bus information are made once here; a block only points Channels
    // elsewhere.
    views.push_back({{}, std::make_shared<const bus::Info>(*info)});
  }
  // Room for both channels. Clearing a vector keeps its capacity, so the push_back calls of each
  // block stay within it.
  ctx->Input.reserve(2);
  ctx->Output.reserve(2);
  ctx->ReserveOutputEvents(256);
  std::vector<midi::Event> outputScratch;
  outputScratch.reserve(256);
  std::vector<float> inL(128, 0.5f), inR(128, 0.5f), outL(128), outR(128);
  const uint8_t sysex[] = {0xF0, 0xF7};

  // The -1 keeps a block that never ran from passing as one without allocations. The second and
  // third blocks start from a context already used.
  long perBlock[3] = {-1, -1, -1};
  for (long& count : perBlock) {
    AllocationCounter counter;
    ctx->SampleRate = 48000;
    ctx->ResetParameterChanges();
    ctx->ClearAllEvents();
    ctx->Input.clear();
    ctx->Output.clear();
    for (auto& v : ctx->Buses->InputBuses) v.Channels = {};
    for (auto& v : ctx->Buses->OutputBuses) v.Channels = {};
    ctx->SetNumSamples(128);
    ctx->Transport = TransportInfo{};
    ctx->Transport.IsPlaying = true;
    ctx->Input.push_back(inL);
    ctx->Input.push_back(inR);
    ctx->Output.push_back(outL);
    ctx->Output.push_back(outR);
    // This view points into the Input list itself, so it is set only after both channels are in
    // place.
    ctx->Buses->InputBuses[0].Channels = std::span(ctx->Input.data(), 2);
    ctx->Buses->OutputBuses[0].Channels = std::span(ctx->Output.data(), 2);
    // More changes than slots: the tail coalesces (IDs 0..3) or drops (other IDs).
    for (int i = 0; i < 300; ++i) {
      // Every fifth change has an ID of its own (i = 4 gives 104) and the others cycle through 0
      // to 3. The first 128 fill the slots. Of the remaining 172, the 35 with their own ID are
      // dropped and 137 coalesce.
      uint32_t id = static_cast<uint32_t>(i % 5 == 4 ? 100 + i : i % 4);
      // Offsets fall from 127 to 0 and start again, so the sort does not get input that is already
      // in order.
      ctx->AddParameterChange({id, (i % 10) / 10.0, 127 - (i % 128)});
    }
    ctx->SortParameterChanges();
    for (const auto& c : ctx->GetParameterChanges()) ctx->ApplyParameterChange(c);
    for (int i = 0; i < 100; ++i) {
      midi::Event e = midi::NewNoteOn(0, static_cast<uint8_t>(i), 100);
      // 37 and 128 share no factor, so the 100 offsets are all different and arrive out of order:
      // 0, 37, 74, 111, 20.
      e.Offset = (i * 37) % 128;
      if (i == 50) {
        e.Type = midi::EventType::SysEx;
        e.SysEx = sysex;
      }
      ctx->AddInputEvent(e);
    }
    for (int i = 0; i < 256; ++i) ctx->Events().OutputQueue().Add(midi::NewNoteOn(0, 1, 1));
    outputScratch.clear();
    ctx->AppendOutputEvents(outputScratch);
    ctx->ClearOutputEvents();
    auto work = ctx->WorkBuffer();
    for (size_t i = 0; i < work.size(); ++i) work[i] = ctx->Input[0][i];
    ctx->Clear();
    ctx->SampleOut().push_back(1.0f);
    ctx->SampleOut().clear();
    // Read while the counter still lives; the checks wait until after the loop, as they may
    // allocate themselves.
    count = counter.Count();
  }
  for (long count : perBlock) EXPECT_EQ(count, 0);
  EXPECT_EQ(ctx->GetParameterChanges().size(), 128u);
  EXPECT_GT(ctx->CoalescedParameterChanges(), 0);
  EXPECT_GT(ctx->DroppedParameterChanges(), 0);
  EXPECT_EQ(outputScratch.size(), 256u);
}

TEST(ContextAllocationTest, QueuesGrowOnlyBeyondTheirRoom) {
  auto buf = midi::NewEventBuffer();
  long within = -1, beyond = -1, reserved = -1;
  {
    AllocationCounter counter;
    // Fills the room a new buffer starts with. The second round after ClearInput shows that
    // clearing keeps that room.
    for (int i = 0; i < 128; ++i) buf->AddInputEvent(midi::NewNoteOn(0, 1, 1));
    buf->ClearInput();
    for (int i = 0; i < 128; ++i) buf->AddInputEvent(midi::NewNoteOn(0, 1, 1));
    buf->ReserveOutputEvents(64);  // below the room: nothing changes
    for (int i = 0; i < 128; ++i) buf->OutputQueue().Add(midi::NewNoteOn(0, 1, 1));
    within = counter.Count();
  }
  {
    AllocationCounter counter;
    buf->AddInputEvent(midi::NewNoteOn(0, 1, 1));  // the 129th
    beyond = counter.Count();
  }
  // Outside a counter, since growing the room may allocate. The queue keeps its 128 events, so the
  // 384 added next bring it to exactly 512.
  buf->ReserveOutputEvents(512);
  {
    AllocationCounter counter;
    for (int i = 128; i < 512; ++i) buf->OutputQueue().Add(midi::NewNoteOn(0, 1, 1));
    reserved = counter.Count();
  }
  EXPECT_EQ(within, 0);
  EXPECT_EQ(beyond, 1);
  EXPECT_EQ(reserved, 0);
  EXPECT_EQ(buf->OutputQueue().Size(), 512u);
}

}  // namespace
}  // namespace harmel::framework::process
