#include "harmel/pkg/framework/process/context.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"

namespace harmel::framework::process {
namespace {

TEST(ContextTest, NewContextSizesAndDefaults) {
  struct Case {
    int64_t n;
    size_t buffer, slots;
  } cases[] = {
      {-5, 0, 128}, {0, 0, 128}, {64, 64, 128}, {512, 512, 512}, {8192, 8192, 8192},
      {100000, 100000, 16384},
  };
  for (const auto& c : cases) {
    Context ctx(c.n, nullptr);
    EXPECT_EQ(ctx.WorkBuffer().size(), c.buffer) << c.n;
    EXPECT_EQ(ctx.TempBuffer().size(), c.buffer) << c.n;
    EXPECT_EQ(ctx.ParameterChangeSlots(), c.slots) << c.n;
  }
  auto ctx = NewContext(256, nullptr);
  EXPECT_EQ(ctx->SampleRate, 0);
  EXPECT_FALSE(ctx->Buses);
  EXPECT_TRUE(ctx->Input.empty());
  EXPECT_TRUE(ctx->Output.empty());
  EXPECT_FALSE(ctx->HasParameterChanges());
  EXPECT_TRUE(ctx->SampleIn().empty());
  EXPECT_GE(ctx->SampleIn().capacity(), 32u);
  EXPECT_GE(ctx->EventScratch().capacity(), 64u);
  EXPECT_FALSE(ctx->Transport.IsPlaying);
  EXPECT_EQ(ctx->Transport.Tempo, 0);
}

// Resident memory of this process in bytes.
int64_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<int64_t>(resident) * 4096;
}

// The block size comes from the host. Scratch of any size reads as zero and takes memory only
// where it is used; what cannot be had at all fails as std::bad_alloc, never as a half-made
// context.
TEST(ContextTest, ScratchBuffersCostOnlyWhatIsUsed) {
  Context small(4096, nullptr);
  for (float v : small.WorkBuffer()) ASSERT_EQ(v, 0.0f);
  for (float v : small.TempBuffer()) ASSERT_EQ(v, 0.0f);
  small.WorkBuffer()[4095] = 1.0f;
  EXPECT_EQ(small.TempBuffer()[4095], 0.0f);

  const int64_t resident = residentBytes();
  try {
    Context huge(INT32_MAX, nullptr);  // 8 GiB per buffer
    ASSERT_EQ(huge.WorkBuffer().size(), size_t{INT32_MAX});
    EXPECT_EQ(huge.TempBuffer().back(), 0.0f);
    huge.WorkBuffer().back() = 1.0f;
    EXPECT_EQ(huge.WorkBuffer().back(), 1.0f);
    EXPECT_LT(residentBytes() - resident, int64_t{64} << 20);
  } catch (const std::bad_alloc&) {
    // A system without overcommit may refuse the address space; that is an answer too.
  }
  EXPECT_LT(residentBytes() - resident, int64_t{64} << 20);

  EXPECT_THROW(Context(int64_t{1} << 46, nullptr), std::bad_alloc);  // beyond the address space
  EXPECT_THROW(Context(INT64_MAX, nullptr), std::bad_alloc);          // bytes overflow
}

// Deactivation resets the counters on the main thread while the audio thread may be filling the
// context; run under ThreadSanitizer this shows a race on them. (The event queues belong to the
// road while processing is on: deactivation leaves them alone then.)
TEST(ContextTest, ResetFromAnotherThreadWhileChangesArrive) {
  Context ctx(128, nullptr);
  std::atomic<bool> done{false};
  std::thread deactivate([&] {
    while (!done.load()) ctx.ResetParameterChanges();
  });
  for (int i = 0; i < 20000; ++i) {
    ctx.AddParameterChange({static_cast<uint32_t>(i % 200), 0.5, i % 128});
    ctx.AddInputEvent(midi::NewNoteOn(0, 60, 100));
    ASSERT_LE(ctx.GetParameterChanges().size(), ctx.ParameterChangeSlots());
    (void)ctx.HasParameterChanges();
    (void)ctx.CoalescedParameterChanges();
    (void)ctx.DroppedParameterChanges();
    if (i % 64 == 0) ctx.ClearInputEvents();
  }
  done.store(true);
  deactivate.join();
}

TEST(ContextTest, NumSamplesFallsBackToTheChannels) {
  Context ctx(256, nullptr);
  EXPECT_EQ(ctx.NumSamples(), 0);

  std::vector<float> out(256), in(100);
  ctx.Input.push_back(std::span<float>());  // an empty first input channel is passed over
  ctx.Output.push_back(out);
  EXPECT_EQ(ctx.NumSamples(), 256);
  ctx.Input[0] = in;
  EXPECT_EQ(ctx.NumSamples(), 100);

  ctx.SetNumSamples(40);
  EXPECT_EQ(ctx.NumSamples(), 40);
  ctx.SetNumSamples(-5);
  EXPECT_EQ(ctx.NumSamples(), 0);  // set, even though the channels are longer
}

TEST(ContextTest, ClearZeroesEveryOutputChannel) {
  Context ctx(8, nullptr);
  std::vector<float> a(8, 1.0f), b(3, -2.0f), in(8, 5.0f);
  ctx.Output = {a, b};
  ctx.Input = {in};
  ctx.Clear();
  EXPECT_EQ(a, std::vector<float>(8, 0.0f));
  EXPECT_EQ(b, std::vector<float>(3, 0.0f));
  EXPECT_EQ(in, std::vector<float>(8, 5.0f));
}

// A context whose 128 slots are all in use: IDs 1000 + i at offset i, except slots 3 and 90,
// which both hold ID 7.
void FillSlots(Context& ctx) {
  for (int64_t i = 0; i < 128; ++i) {
    uint32_t id = (i == 3 || i == 90) ? 7 : static_cast<uint32_t>(1000 + i);
    ctx.AddParameterChange({id, 0.25, i});
  }
}

TEST(ContextTest, ChangesAppendWhileSlotsRemain) {
  Context ctx(0, nullptr);
  ctx.AddParameterChange({1, 0.5, 10});
  ctx.AddParameterChange({1, 0.6, 5});  // the same ID still takes a new slot
  ASSERT_TRUE(ctx.HasParameterChanges());
  auto changes = ctx.GetParameterChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].Value, 0.5);
  EXPECT_EQ(changes[1].SampleOffset, 5);
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 0);
}

TEST(ContextTest, FullSlotsCoalesceIntoTheLatestSlotOfTheSameID) {
  Context ctx(0, nullptr);
  FillSlots(ctx);
  ctx.AddParameterChange({7, 0.9, 500});
  auto changes = ctx.GetParameterChanges();
  ASSERT_EQ(changes.size(), 128u);
  EXPECT_EQ(changes[90].ParamID, 7u);
  EXPECT_EQ(changes[90].Value, 0.9);
  EXPECT_EQ(changes[90].SampleOffset, 500);
  EXPECT_EQ(changes[3].Value, 0.25);  // the earlier slot of the same ID stays
  EXPECT_EQ(changes[3].SampleOffset, 3);
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 1);
  EXPECT_EQ(ctx.DroppedParameterChanges(), 0);
}

TEST(ContextTest, FullSlotsDropANewID) {
  Context ctx(0, nullptr);
  FillSlots(ctx);
  ctx.AddParameterChange({42, 0.9, 0});
  ctx.AddParameterChange({43, 0.9, 0});
  EXPECT_EQ(ctx.GetParameterChanges().size(), 128u);
  EXPECT_EQ(ctx.DroppedParameterChanges(), 2);
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 0);
  for (const auto& c : ctx.GetParameterChanges()) EXPECT_NE(c.ParamID, 42u);

  ctx.ResetParameterChanges();
  EXPECT_FALSE(ctx.HasParameterChanges());
  EXPECT_EQ(ctx.DroppedParameterChanges(), 0);
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 0);
}

TEST(ContextTest, SortIsStableByOffset) {
  Context ctx(0, nullptr);
  enum : uint32_t { a = 1, b, c, d, e };
  ctx.AddParameterChange({a, 0, 40});
  ctx.AddParameterChange({b, 0, 10});
  ctx.AddParameterChange({c, 0, 40});
  ctx.AddParameterChange({d, 0, 0});
  ctx.AddParameterChange({e, 0, -3});
  ctx.SortParameterChanges();
  std::vector<uint32_t> ids;
  for (const auto& ch : ctx.GetParameterChanges()) ids.push_back(ch.ParamID);
  EXPECT_EQ(ids, (std::vector<uint32_t>{e, d, b, a, c}));
}

TEST(ContextTest, SortOfACoalescedSlotMovesItToItsNewOffset) {
  Context ctx(0, nullptr);
  FillSlots(ctx);
  ctx.AddParameterChange({7, 0.9, -1});  // slot 90 now belongs before everything else
  ctx.SortParameterChanges();
  auto changes = ctx.GetParameterChanges();
  EXPECT_EQ(changes[0].ParamID, 7u);
  EXPECT_EQ(changes[0].SampleOffset, -1);
  for (size_t i = 1; i < changes.size(); ++i)
    EXPECT_LE(changes[i - 1].SampleOffset, changes[i].SampleOffset);
}

// Two automation queues of 8192 points each fill every slot; gathered queue by queue they make
// two interleaved runs. Points at the same offset keep their queue order.
TEST(ContextTest, SortMergesInterleavedQueuesInEverySlot) {
  Context ctx(100000, nullptr);
  ASSERT_EQ(ctx.ParameterChangeSlots(), 16384u);
  for (uint32_t id : {1u, 2u})
    for (int64_t i = 0; i < 8192; ++i) ctx.AddParameterChange({id, 0, i / 2});
  ctx.SortParameterChanges();
  auto changes = ctx.GetParameterChanges();
  ASSERT_EQ(changes.size(), 16384u);
  for (size_t i = 0; i < changes.size(); ++i) {
    // Each offset holds two points of queue 1, then two of queue 2.
    ASSERT_EQ(changes[i].SampleOffset, static_cast<int64_t>(i / 4)) << i;
    ASSERT_EQ(changes[i].ParamID, (i % 4) < 2 ? 1u : 2u) << i;
  }
}

TEST(ContextTest, ApplyParameterChangeSetsKnownParameters) {
  auto reg = param::NewRegistry();
  auto p = param::New(3, "Depth").Default(0.5).Build();
  ASSERT_TRUE(reg->Add(p).ok());
  Context ctx(0, reg);
  struct Case {
    double value, want;
  } cases[] = {
      {0.75, 0.75}, {1.5, 1}, {-2, 0}, {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), 0},  // non-finite: the value stays
  };
  for (const auto& c : cases) {
    ctx.ApplyParameterChange({3, c.value, 0});
    EXPECT_EQ(p->GetNormalized(), c.want) << c.value;
  }
  ctx.ApplyParameterChange({99, 0.3, 0});  // unknown: nothing
  EXPECT_EQ(p->GetNormalized(), 0);
  Context noParams(0, nullptr);
  noParams.ApplyParameterChange({3, 0.3, 0});
  EXPECT_EQ(p->GetNormalized(), 0);
}

TEST(ContextTest, EventsGoThroughTheContextsQueues) {
  Context ctx(0, nullptr);
  ctx.AddInputEvent(midi::NewNoteOn(0, 62, 1));
  auto first = midi::NewNoteOn(0, 60, 1);
  first.Offset = 5;
  ctx.AddInputEvent(first);
  auto early = midi::NewNoteOn(0, 61, 1);
  early.Offset = 3;
  ctx.AddInputEvent(early);
  std::vector<midi::Event> in;
  ctx.Events().InputQueue().AppendAllEvents(in);
  ASSERT_EQ(in.size(), 3u);
  EXPECT_EQ(in[0].Data1, 62);
  EXPECT_EQ(in[1].Data1, 61);
  EXPECT_EQ(in[2].Data1, 60);

  ctx.Events().OutputQueue().Add(midi::NewNoteOn(1, 70, 2));
  std::vector<midi::Event> out;
  ctx.AppendOutputEvents(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Channel, 1);

  ctx.ClearInputEvents();
  EXPECT_TRUE(ctx.Events().InputQueue().IsEmpty());
  EXPECT_FALSE(ctx.Events().OutputQueue().IsEmpty());
  ctx.AddInputEvent(first);
  ctx.ClearAllEvents();
  EXPECT_TRUE(ctx.Events().InputQueue().IsEmpty());
  EXPECT_TRUE(ctx.Events().OutputQueue().IsEmpty());
}

TEST(ContextTest, MultiBusContextPointsBack) {
  auto ctx = NewContext(64, nullptr);
  auto config = bus::NewEffectStereo();
  ctx->Buses = NewMultiBusContext(ctx.get(), config);
  EXPECT_EQ(ctx->Buses->Ctx, ctx.get());
  EXPECT_EQ(ctx->Buses->BusConfig, config);
  EXPECT_TRUE(ctx->Buses->InputBuses.empty());
  EXPECT_TRUE(ctx->Buses->OutputBuses.empty());
}

TEST(TransportInfoTest, SamplesPerBeat) {
  TransportInfo t;
  t.Tempo = 120;
  EXPECT_EQ(t.GetSamplesPerBeat(48000), 0);  // tempo not valid
  t.HasTempo = true;
  EXPECT_EQ(t.GetSamplesPerBeat(48000), 24000);
  t.Tempo = 0;
  EXPECT_EQ(t.GetSamplesPerBeat(48000), 0);
  t.Tempo = -60;
  EXPECT_EQ(t.GetSamplesPerBeat(48000), 0);
  t.Tempo = std::nan("");
  EXPECT_EQ(t.GetSamplesPerBeat(48000), 0);
}

}  // namespace
}  // namespace harmel::framework::process
